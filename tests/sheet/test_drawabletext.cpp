// Characters no installed font has are left out of caption pictures instead of being drawn as
// empty boxes; everything a font can draw, emoji sequences included, stays.
#include "testmain.h"

#include "common/captionfit.h"
#include "common/drawabletext.h"

#include <QImage>
#include <QPainter>
#include <QtTest>

using namespace vexa;

namespace {

QFont captionFont()
{
    QFont font(QStringLiteral("Segoe UI"));
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

QString ucs4(char32_t c)
{
    return QString::fromUcs4(&c, 1);
}

// A code point that the installed fonts lack (private use or unassigned); empty when some
// font happens to have every candidate.
QString missingCharacter()
{
    for (const char32_t c : {char32_t(0x10FFFD), char32_t(0x0378), char32_t(0x2FFFD), char32_t(0xFFFE), char32_t(0xF8FF)})
        if (!font_draws(captionFont(), c)) return ucs4(c);
    return QString();
}

QImage picture(const QString &caption)
{
    const CaptionFit fit = fit_caption(caption, captionFont(), QSizeF(240, 80), 24, 12, 6.0);
    QImage image(fit.size.toSize(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setPen(Qt::black);
    draw_caption(p, fit, QRectF(QPointF(0, 0), fit.size));
    return image;
}

} // namespace

class TestDrawableText : public QObject
{
    Q_OBJECT

private slots:
    void leftOut_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("drawn"); // "<m>" stands for the missing character
        QTest::addColumn<int>("removed");
        QTest::newRow("accented Latin") << QStringLiteral("Città: perché è già così, ñandú") << QString() << 0;
        QTest::newRow("emoji with a skin tone") << QStringLiteral("Curva \U0001F44D\U0001F3FD a destra") << QString() << 0;
        QTest::newRow("joined emoji")
            << QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467 famiglia \u2764\uFE0F") << QString() << 0;
        QTest::newRow("missing between letters") << QStringLiteral("A<m>B") << QStringLiteral("AB") << 1;
        QTest::newRow("missing with its selector")
            << QStringLiteral("x <m>\uFE0F y") << QStringLiteral("x  y") << 2;
        QTest::newRow("only missing") << QStringLiteral("<m><m>") << QString() << 2;
    }
    void leftOut()
    {
        QFETCH(QString, text);
        QFETCH(QString, drawn);
        QFETCH(int, removed);
        const QString missing = missingCharacter();
        if (missing.isEmpty()) QSKIP("an installed font has every candidate code point");
        if (text.contains(QChar(0xD83D)) && !font_draws(captionFont(), 0x1F44D))
            QSKIP("no colour emoji font installed");
        text.replace(QLatin1String("<m>"), missing);
        if (removed == 0) drawn = text;
        int n = -1;
        QCOMPARE(drawable_text(text, captionFont(), &n), drawn);
        QCOMPARE(n, removed);
        QCOMPARE(undrawable_ranges(text, captionFont()).isEmpty(), removed == 0);
    }

    // The picture of a caption with an undrawable character is that of the caption without it.
    void pictureAsWithout()
    {
        const QString missing = missingCharacter();
        if (missing.isEmpty()) QSKIP("an installed font has every candidate code point");
        const QImage without = picture(QStringLiteral("AB"));
        QCOMPARE(picture(QStringLiteral("A") + missing + QStringLiteral("B")), without);
        QCOMPARE(picture(missing + QStringLiteral(" AB ") + missing), without);
        QVERIFY(picture(QStringLiteral("A\u00c8B")) != without); // the test can tell pictures apart
    }
};

VEXA_CORE_TEST_MAIN(TestDrawableText)
#include "test_drawabletext.moc"
