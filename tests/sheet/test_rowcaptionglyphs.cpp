// A row's caption keeps every character it holds, but what no installed font can draw takes
// no room and shows no box: the row looks as if the character were not there.
#include "testmain.h"

#include "common/drawabletext.h"
#include "sheet/noterow.h"

#include <QImage>
#include <QTextEdit>
#include <QtTest>

using namespace vexa;

namespace {

QString missingCharacter(const QFont &font)
{
    for (const char32_t c : {char32_t(0x10FFFD), char32_t(0x0378), char32_t(0x2FFFD), char32_t(0xF8FF)})
        if (!font_draws(font, c)) return QString::fromUcs4(&c, 1);
    return QString();
}

QImage captionPicture(NoteRow &row, const QString &caption)
{
    row.reuse(1, 0.0, 0.0, caption);
    return row.desc_edit->viewport()->grab().toImage();
}

} // namespace

class TestRowCaptionGlyphs : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void undrawableLeftOutOfThePicture_data()
    {
        QTest::addColumn<QString>("with");    // "<m>" stands for the missing character
        QTest::addColumn<QString>("without");
        QTest::newRow("between letters") << QStringLiteral("A<m>B") << QStringLiteral("AB");
        QTest::newRow("in words") << QStringLiteral("DESTRA <m><m>DOPO PONTE") << QStringLiteral("DESTRA DOPO PONTE");
    }
    void undrawableLeftOutOfThePicture()
    {
        QFETCH(QString, with);
        QFETCH(QString, without);
        NoteFonts fonts;
        NoteRow row(1, 0.0, 0.0, fonts, NoteSizes(), {});
        row.resize(row.sizeHint().expandedTo(QSize(700, 160)));
        row.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row));
        const QString missing = missingCharacter(row.desc_edit->document()->defaultFont());
        if (missing.isEmpty()) QSKIP("an installed font has every candidate code point");
        with.replace(QLatin1String("<m>"), missing);
        const QImage clean = captionPicture(row, without);
        const QImage hidden = captionPicture(row, with);
        QCOMPARE(row.desc_edit->toPlainText(), with); // the text itself is kept
        QCOMPARE(hidden, clean);
        QVERIFY(captionPicture(row, QStringLiteral("AXB")) != clean); // pictures do differ
    }
};

VEXA_GUI_TEST_MAIN(TestRowCaptionGlyphs)
#include "test_rowcaptionglyphs.moc"
