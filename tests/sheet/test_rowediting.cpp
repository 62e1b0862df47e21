#include <QApplication>

#include "common/sheetformat.h"
#include "sheet/vectorcanvas.h"
#include "sheetfixture.h"
#include "testmain.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QTextEdit>
#include <QtTest>

using namespace vexa;
using vexa::test::SheetFixture;

// Writing a caption from the row, the header CAP's fit, and the recent note's mark.
class TestRowEditing : public QObject
{
    Q_OBJECT
private:
    // The one-key point commands of the window, as shortcuts of the sheet's window.
    struct Keys
    {
        QAction w, t, del;
        int fired = 0;
        explicit Keys(QWidget *window)
        {
            for (auto [a, key] : {std::pair{&w, "W"}, std::pair{&t, "T"}, std::pair{&del, "Del"}}) {
                a->setShortcut(QKeySequence(QString::fromLatin1(key)));
                window->addAction(a);
                QObject::connect(a, &QAction::triggered, [this] { ++fired; });
            }
        }
    };

    static void activate(SheetFixture &f)
    {
        f.show();
        QApplication::setActiveWindow(&f.right);
        QVERIFY(QTest::qWaitForWindowActive(&f.right));
    }

private Q_SLOTS:
    // A double-click on a caption opens it for writing, and while it is written plain keys
    // are text, not point commands.
    void doubleClickWritesTheCaption()
    {
        SheetFixture f;
        f.buildNotes(3);
        f.track[1].note().testo = QStringLiteral("OLD");
        f.sheet->rebuild_notes_from_db();
        activate(f);
        Keys keys(&f.right);
        QTextEdit *editor = f.sheet->row(2)->desc_edit;

        // Read-only and focused, the keys still run their commands (the window's own rule).
        editor->setFocus();
        QTest::keyClick(editor, Qt::Key_T);
        QCOMPARE(keys.fired, 1);

        QTest::mouseDClick(editor->viewport(), Qt::LeftButton, {}, editor->viewport()->rect().center());
        QVERIFY(!editor->isReadOnly());
        QVERIFY(editor->hasFocus());
        QTest::keyClicks(editor, QStringLiteral("ta w"));
        QTest::keyClick(editor, Qt::Key_Delete);
        QCOMPARE(keys.fired, 1);
        QCOMPARE(editor->toPlainText(), QStringLiteral("TA W"));

        f.other = new QLineEdit(&f.right);
        f.other->show();
        f.other->setFocus();
        QApplication::processEvents();
        QVERIFY(editor->isReadOnly());
        QCOMPARE(f.track[1].noteView().testo.value(), QStringLiteral("TA W"));
        editor->setFocus(); // read-only again: W is a command again
        QTest::keyClick(editor, Qt::Key_W);
        QCOMPARE(keys.fired, 2);
    }

    // A single click on a caption makes it the typing target: typing writes the caption and
    // runs no point command; the number column and the tulip give the commands back.
    void singleClickThenTypeWritesTheCaption()
    {
        SheetFixture f;
        f.buildNotes(3);
        f.sheet->rebuild_notes_from_db();
        activate(f);
        Keys keys(&f.right);
        NoteRow *r = f.sheet->row(2);
        QTextEdit *editor = r->desc_edit;
        QTest::mouseClick(editor->viewport(), Qt::LeftButton, {}, editor->viewport()->rect().center());
        QVERIFY(editor->isReadOnly());
        QTRY_VERIFY(editor->hasFocus());
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Bivio a destra"));
        QCOMPARE(keys.fired, 0);
        QVERIFY(!editor->isReadOnly());
        QCOMPARE(editor->toPlainText(), QStringLiteral("BIVIO A DESTRA"));
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_VERIFY(editor->isReadOnly());
        QCOMPARE(f.track[1].noteView().testo.value(), QStringLiteral("BIVIO A DESTRA"));
        QCOMPARE(count_notes(f.track), 3);

        // The tulip has the focus after Return: the keys are commands again.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_T);
        QCOMPARE(keys.fired, 1);
        // A click on the caption, then one on the number column: commands again.
        QTest::mouseClick(editor->viewport(), Qt::LeftButton, {}, editor->viewport()->rect().center());
        QTRY_VERIFY(editor->hasFocus());
        QTest::mouseClick(r->colA, Qt::LeftButton, {}, r->colA->rect().center());
        QTest::keyClick(&f.right, Qt::Key_W);
        QCOMPARE(keys.fired, 2);
        QVERIFY(editor->isReadOnly());
        QCOMPARE(f.track[1].noteView().testo.value(), QStringLiteral("BIVIO A DESTRA"));

        // On a written caption the keys add to it: nothing is wiped by a stray key.
        QTest::mouseClick(editor->viewport(), Qt::LeftButton, {}, editor->viewport()->rect().center());
        QTRY_VERIFY(editor->hasFocus());
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral(", guado"));
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_VERIFY(editor->isReadOnly());
        QCOMPARE(f.track[1].noteView().testo.value(), QStringLiteral("BIVIO A DESTRA, GUADO"));
        QCOMPARE(keys.fired, 2);
    }

    // The header CAP fits its slot on this platform's fonts, at its size when there is room.
    void headerCapFits_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("short") << cap_header_text(105.0, std::nullopt);
        QTest::newRow("with km") << cap_header_text(105.0, 0.23);
        QTest::newRow("long km") << cap_header_text(359.0, 1234.56);
    }
    void headerCapFits()
    {
        QFETCH(QString, text);
        SheetFixture f;
        f.buildNotes(2);
        f.track[0].note().cap_hdr = 0.0;
        f.sheet->rebuild_notes_from_db();
        f.show();
        NoteRow *r = f.sheet->row(1);
        r->set_cap_header(text);
        QCOMPARE(r->cap_hdr->text(), text);
        const QFontMetrics m(r->cap_hdr->font());
        QVERIFY2(
            m.horizontalAdvance(text) <= r->cap_hdr->width(),
            qPrintable(QStringLiteral("%1 > %2").arg(m.horizontalAdvance(text)).arg(r->cap_hdr->width())));
        QVERIFY(m.height() <= r->cap_slot->height());
        QVERIFY(r->cap_hdr->font().bold());
    }

    // The recent note's mark stays on its note through a renumbering and goes with it.
    void recentNoteFollowsItsNote()
    {
        SheetFixture f;
        f.buildNotes(5);
        f.sheet->rebuild_notes_from_db();
        f.sheet->set_recent_note(4);
        f.sheet->rebuild_notes_from_db();
        QVERIFY(f.sheet->row(4)->is_recent());

        // Note 2 becomes a plain point: the recent note is now number 3.
        f.track[1].waypoint_nota = nullValue();
        f.track[1].note().waypoint = nullValue();
        rinumera_waypoints(f.track);
        f.sheet->rebuild_notes_from_db();
        QCOMPARE(f.sheet->_recent_note_num, std::optional<int>(3));
        QVERIFY(f.sheet->row(3)->is_recent());
        QVERIFY(!f.sheet->row(4)->is_recent());

        // A new note before it, with the recent note's old number set again: that one counts.
        f.track[1].waypoint_nota = 0;
        rinumera_waypoints(f.track);
        f.sheet->set_recent_note(2);
        f.sheet->rebuild_notes_from_db();
        QVERIFY(f.sheet->row(2)->is_recent());
        QVERIFY(!f.sheet->row(4)->is_recent());

        // The note itself turned into a plain point: no recent note.
        f.track[1].waypoint_nota = nullValue();
        f.track[1].note().waypoint = nullValue();
        rinumera_waypoints(f.track);
        f.sheet->rebuild_notes_from_db();
        QCOMPARE(f.sheet->_recent_note_num, std::optional<int>());
        for (NoteRow *r : f.sheet->_note_widgets_by_num)
            QVERIFY(!r->is_recent());
    }

    void newTrackClearsTheRecentNote()
    {
        SheetFixture f;
        f.buildNotes(4);
        f.sheet->rebuild_notes_from_db();
        f.sheet->set_recent_note(2);
        f.sheet->rebuild_notes_from_db();
        f.buildNotes(4); // a new track, as a load gives
        f.sheet->rebuild_notes_from_db();
        QCOMPARE(f.sheet->_recent_note_num, std::optional<int>());
        QVERIFY(!f.sheet->row(2)->is_recent());
    }
};

VEXA_GUI_TEST_MAIN(TestRowEditing)
#include "test_rowediting.moc"
