#include <QApplication>

#include "sheetfixture.h"
#include "common/catalogue.h"
#include "testmain.h"

#include <QLineEdit>
#include <QMimeData>
#include <QTextCursor>
#include <QTextEdit>
#include <QtTest>

using namespace vexa;
using vexa::test::SheetFixture;

class TestNoteText : public QObject
{
    Q_OBJECT
private:
    // A sheet of two notes; `width` decides how much the two lines of the caption hold.
    std::unique_ptr<SheetFixture> sheet(int width)
    {
        auto f = std::make_unique<SheetFixture>(width, 400);
        f->buildNotes(2);
        f->other = new QLineEdit(&f->right);
        f->show();
        f->right.activateWindow();
        if (!QTest::qWaitForWindowActive(&f->right)) return nullptr;
        f->sheet->rebuild_notes_from_db();
        QTest::qWait(10);
        return f;
    }
    static QTextEdit *editor(SheetFixture &f, int n) { return f.sheet->row(n)->desc_edit; }

private Q_SLOTS:
    // Writing starts with the whole caption selected: the first key replaces it.
    void startSelectsAllAndCommitsOnFocusLoss()
    {
        auto f = sheet(1400);
        QVERIFY(f);
        f->track[0].note().testo = QStringLiteral("vecchio");
        f->sheet->rebuild_notes_from_db();
        QTest::qWait(10);
        QTextEdit *ed = editor(*f, 1);
        f->sheet->_start_edit_text(1);
        QVERIFY(!ed->isReadOnly());
        QTRY_VERIFY(ed->hasFocus());
        QTest::keyClicks(ed, QStringLiteral("straße"));
        QCOMPARE(ed->toPlainText(), QStringLiteral("STRASSE"));
        QCOMPARE(*f->track[0].noteView().testo, QStringLiteral("vecchio")); // not yet stored
        const int modified = f->modified;
        f->other->setFocus();
        QTRY_VERIFY(ed->isReadOnly());
        QCOMPARE(*f->track[0].noteView().testo, QStringLiteral("STRASSE"));
        QCOMPARE(f->modified, modified + 1);
        // The watcher detached itself: later focus moves store nothing more.
        ed->setFocus();
        f->other->setFocus();
        QCOMPARE(f->modified, modified + 1);
    }

    void fiftyFirstCharacterIgnored()
    {
        auto f = sheet(1400);
        QVERIFY(f);
        QTextEdit *ed = editor(*f, 1);
        f->sheet->_start_edit_text(1);
        QTest::keyClicks(ed, QString(50, u'i'));
        QCOMPARE(ed->toPlainText(), QString(50, u'I'));
        QTest::keyClicks(ed, QStringLiteral("j"));
        QCOMPARE(ed->toPlainText(), QString(50, u'I'));
    }

    void pastedLinesBecomeOneLine()
    {
        auto f = sheet(1400);
        QVERIFY(f);
        QTextEdit *ed = editor(*f, 1);
        f->sheet->_start_edit_text(1);
        ed->insertPlainText(QStringLiteral("bivio a destra\npoi guado\r\nattenzione"));
        QCOMPARE(ed->toPlainText(), QStringLiteral("BIVIO A DESTRA POI GUADO ATTENZIONE"));
        QCOMPARE(ed->textCursor().position(), int(ed->toPlainText().size()));
    }

    // Control characters never reach a caption, however they come (typed, pasted), and the
    // status line says once that some were left out; emoji stay, drawn in colour.
    void controlCharactersLeftOut_data()
    {
        QTest::addColumn<bool>("paste");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("removed");
        QTest::newRow("pasted") << true << QStringLiteral("bivio\u0001 a\u007fsx\u0085\tguado\u0000")
                                << QStringLiteral("BIVIO ASX GUADO") << 4;
        QTest::newRow("pasted emoji") << true << QStringLiteral("guado \U0001F6A9\u0007\U0001F3C1")
                                      << QStringLiteral("GUADO \U0001F6A9\U0001F3C1") << 1;
        QTest::newRow("typed emoji") << false << QStringLiteral("ok \U0001F6A9") << QStringLiteral("OK \U0001F6A9")
                                     << 0;
    }
    void controlCharactersLeftOut()
    {
        QFETCH(bool, paste);
        QFETCH(QString, input);
        QFETCH(QString, stored);
        QFETCH(int, removed);
        auto f = sheet(1400);
        QVERIFY(f);
        QTextEdit *ed = editor(*f, 1);
        f->sheet->_start_edit_text(1);
        QTRY_VERIFY(ed->hasFocus());
        f->status.clear();
        if (paste) {
            ed->insertPlainText(input);
        } else {
            // One key event per character, an emoji's two halves in one event as a keyboard sends it.
            for (qsizetype i = 0; i < input.size(); ++i) {
                const int n = input.at(i).isHighSurrogate() ? 2 : 1;
                QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, input.mid(i, n));
                QApplication::sendEvent(ed, &press);
                i += n - 1;
            }
        }
        QCOMPARE(ed->toPlainText(), stored);
        const QString said =
            t(QStringLiteral("status.caption_controls_removed"), {{QStringLiteral("n"), removed}});
        QCOMPARE(f->status.count(said), removed > 0 ? 1 : 0);
        f->other->setFocus();
        QTRY_VERIFY(ed->isReadOnly());
        QCOMPARE(*f->track[0].noteView().testo, stored);
        if (!stored.contains(QChar::highSurrogate(0x1F6A9))) return;
        // The flag is drawn by the colour emoji font: red pixels, not a box outline.
        const QImage shot = ed->viewport()->grab().toImage();
        int red = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                if (c.red() > 150 && c.green() < 110 && c.blue() < 110) ++red;
            }
        QVERIFY2(red > 10, qPrintable(QString::number(red)));
    }

    // On a narrow panel fewer than 50 wide letters fit the two visible lines: the caption
    // is cut at its end.
    void captionCutToTwoLines()
    {
        auto f = sheet(640);
        QVERIFY(f);
        QTextEdit *ed = editor(*f, 1);
        f->sheet->_start_edit_text(1);
        for (int i = 0; i < 45; ++i)
            QTest::keyClick(ed, Qt::Key_W);
        const QString text = ed->toPlainText();
        QVERIFY2(text.size() < 45, qPrintable(text));
        QVERIFY(text.size() > 4);
        QCOMPARE(text, QString(text.size(), u'W'));
        QVERIFY(ed->document()->size().height() <= ed->viewport()->height());
        // One more letter would not fit.
        QTextDocument probe;
        probe.setDefaultFont(ed->document()->defaultFont());
        probe.setDefaultTextOption(ed->document()->defaultTextOption());
        probe.setDocumentMargin(ed->document()->documentMargin());
        probe.setTextWidth(ed->viewport()->width());
        probe.setPlainText(text + u'W');
        QVERIFY(probe.size().height() > ed->viewport()->height());
    }

    void typingMidTextInsertsThere()
    {
        auto f = sheet(1400);
        QVERIFY(f);
        QTextEdit *ed = editor(*f, 1);
        f->sheet->_start_edit_text(1);
        QTest::keyClicks(ed, QStringLiteral("abcd"));
        QTextCursor c = ed->textCursor();
        c.setPosition(2);
        ed->setTextCursor(c);
        QTest::keyClicks(ed, QStringLiteral("x"));
        QCOMPARE(ed->toPlainText(), QStringLiteral("ABXCD"));
        QCOMPARE(ed->textCursor().position(), 5);
        QTest::keyClick(ed, Qt::Key_Return);
        QCOMPARE(ed->toPlainText(), QStringLiteral("ABXCD "));
    }

    // Two starts before leaving commit the same caption twice.
    void startedTwiceCommitsTwice()
    {
        auto f = sheet(1400);
        QVERIFY(f);
        QTextEdit *ed = editor(*f, 2);
        f->sheet->_start_edit_text(2);
        f->sheet->_start_edit_text(2);
        QTest::keyClicks(ed, QStringLiteral("km 3"));
        const int modified = f->modified;
        f->other->setFocus();
        QTRY_COMPARE(f->modified, modified + 2);
        QCOMPARE(*f->track[1].noteView().testo, QStringLiteral("KM 3"));
    }

    // A rebuild while writing drops the edit: nothing is written into the new track's note.
    void rebuildWhileWritingStoresNothing()
    {
        auto f = sheet(1400);
        QVERIFY(f);
        f->sheet->_start_edit_text(1);
        QTest::keyClicks(editor(*f, 1), QStringLiteral("vecchia traccia"));
        f->sheet->rebuild_notes_from_db();
        f->other->setFocus();
        QTest::qWait(10);
        QCOMPARE(f->track[0].noteView().testo, std::optional<QString>(QString()));
        QVERIFY(editor(*f, 1)->isReadOnly());
    }

    void commitWithoutRowOrIndex()
    {
        auto f = sheet(1400);
        QVERIFY(f);
        const int modified = f->modified;
        f->sheet->_commit_note_text(99);
        f->sheet->_start_edit_text(99);
        QCOMPARE(f->modified, modified);
        f->sheet->_note_idx_by_num.remove(1);
        editor(*f, 1)->setPlainText(QStringLiteral("x"));
        f->sheet->_commit_note_text(1);
        QVERIFY(editor(*f, 1)->isReadOnly());
        QCOMPARE(f->track[0].noteView().testo, std::optional<QString>(QString()));
    }
};

VEXA_GUI_TEST_MAIN(TestNoteText)
#include "test_notetext.moc"
