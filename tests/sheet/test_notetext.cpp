#include <QApplication>

#include "common/catalogue.h"
#include "sheetfixture.h"
#include "common/catalogue.h"
#include "testmain.h"

#include <QDir>
#include <QLabel>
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

    // Captions are never cut: the type shrinks until two lines hold them, down to its floor,
    // and there a third line takes the rest; every character shows inside the row, on any
    // panel width.
    void captionNeverCut_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("nominal");
        QTest::addColumn<bool>("floor");
        QTest::newRow("short") << 640 << QStringLiteral("BIVIO A DX") << true << false;
        QTest::newRow("two lines") << 640 << QStringLiteral("ATTENZIONE GUADO PROFONDO POI PISTA") << false << false;
        QTest::newRow("50 W narrow") << 640 << QString(50, u'W') << false << true;
        QTest::newRow("50 W wide") << 1400 << QString(50, u'W') << false << true;
        QTest::newRow("50 M narrow") << 640 << QString(50, u'M') << false << true;
    }

    void captionNeverCut()
    {
        QFETCH(int, width);
        QFETCH(QString, caption);
        QFETCH(bool, nominal);
        QFETCH(bool, floor);
        auto f = sheet(width);
        QVERIFY(f);
        const int full = f->sheet->fonts().parz - 2;
        QTextEdit *ed = editor(*f, 1);
        // Typed, and stored then shown by a rebuild: the same fit both ways.
        f->sheet->_start_edit_text(1);
        QTest::keyClicks(ed, caption);
        QCOMPARE(ed->toPlainText(), caption);
        f->other->setFocus();
        QTRY_VERIFY(ed->isReadOnly());
        QCOMPARE(*f->track[0].noteView().testo, caption);
        for (int pass = 0; pass < 2; ++pass) {
            ed = editor(*f, 1);
            QCOMPARE(ed->toPlainText(), caption);
            const int pt = ed->font().pointSize();
            QCOMPARE(pt == full, nominal);
            QCOMPARE(pt == NoteRow::CAPTION_MIN_PT, floor);
            QVERIFY(pt >= NoteRow::CAPTION_MIN_PT);
            const int lines = NoteRow::caption_lines(caption, pt, NoteRow::caption_width());
            QVERIFY2(lines <= (floor ? 3 : 2), qPrintable(QString::number(lines)));
            // Laid out as the row shows it, the caption fits inside the editor.
            ed->document()->setTextWidth(ed->viewport()->width());
            QVERIFY2(ed->document()->size().height() <= ed->viewport()->height(),
                     qPrintable(QStringLiteral("%1 > %2").arg(ed->document()->size().height())
                                    .arg(ed->viewport()->height())));
            QVERIFY(ed->geometry().bottom() < f->sheet->row(1)->colC->height());
            if (pass == 1 && floor) {
                // The row as the PDF pictures it, for a look by eye.
                const QString dir = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../screenshots"));
                QDir().mkpath(dir);
                f->sheet->row(1)->grab().save(
                    QDir(dir).filePath(QStringLiteral("caption_floor_%1.png").arg(QTest::currentDataTag()).replace(u' ', u'_')));
            }
            f->sheet->rebuild_notes_from_db();
            QApplication::processEvents();
        }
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
    }

    // Return and Esc end the writing and keep the text; the counter shows the characters
    // used while writing, and a key refused by the limit says so.
    void returnEndsWritingAndCounterShows()
    {
        auto f = sheet(1400);
        QVERIFY(f);
        NoteRow *r = f->sheet->row(1);
        QTextEdit *ed = editor(*f, 1);
        QVERIFY(!r->caption_counter->isVisible());
        f->sheet->_start_edit_text(1);
        QVERIFY(r->caption_counter->isVisible());
        QCOMPARE(r->caption_counter->text(), QStringLiteral("0/50"));
        QTest::keyClicks(ed, QStringLiteral("guado"));
        QCOMPARE(r->caption_counter->text(), QStringLiteral("5/50"));
        QTest::keyClick(ed, Qt::Key_Return);
        QTRY_VERIFY(ed->isReadOnly());
        QCOMPARE(*f->track[0].noteView().testo, QStringLiteral("GUADO"));
        QVERIFY(!r->caption_counter->isVisible());

        f->sheet->_start_edit_text(1);
        QTest::keyClicks(ed, QString(50, u'x'));
        QCOMPARE(r->caption_counter->text(), QStringLiteral("50/50"));
        f->status.clear();
        QTest::keyClicks(ed, QStringLiteral("y"));
        QCOMPARE(ed->toPlainText(), QString(50, u'X'));
        QCOMPARE(f->status, QStringList({t(QStringLiteral("status.caption_full"), {{QStringLiteral("max"), 50}})}));
        // A paste past the limit is cut, and says so too.
        f->status.clear();
        ed->selectAll();
        ed->insertPlainText(QString(60, u'z'));
        QCOMPARE(ed->toPlainText(), QString(50, u'Z'));
        QCOMPARE(f->status.size(), 1);
        QTest::keyClick(ed, Qt::Key_Escape);
        QTRY_VERIFY(ed->isReadOnly());
        QCOMPARE(*f->track[0].noteView().testo, QString(50, u'Z'));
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
