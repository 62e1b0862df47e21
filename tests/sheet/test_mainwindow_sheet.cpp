#include <QApplication>

#include "../app/windowfixture.h"
#include "sheet/vectorcanvas.h"
#include "testmain.h"
#include "track/trackmath.h"

#include <QFile>
#include <QLabel>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

using namespace vexa;
using vexa::test::WindowFixture;

// The sheet inside the main window: its rows in the note list, the window's names for its
// selections, the application-wide press filter, status texts and the modified flag.
class TestMainWindowSheet : public QObject
{
    Q_OBJECT
private:
    WindowFixture m_fx;
    std::unique_ptr<test::ScriptedDialogs> m_dialogs;
    std::unique_ptr<MainWindow> m_w;

private Q_SLOTS:
    void init()
    {
        m_fx.startCase();
        m_dialogs = std::make_unique<test::ScriptedDialogs>();
        m_w = std::make_unique<MainWindow>(m_dialogs.get(), nullptr, m_fx.options());
        m_w->show();
        m_w->database_traccia = test::makeTrack(10, 4);
        m_w->refresh_after_track_change(RefreshKind::Load);
        QApplication::processEvents();
    }
    void cleanup()
    {
        m_w.reset();
        m_dialogs.reset();
    }

    void loadBuildsRows()
    {
        QCOMPARE(m_w->_note_widgets_by_num.size(), 4);
        QCOMPARE(m_w->_note_idx_by_num.value(3), 2);
        QCOMPARE(m_w->note_v->count(), 5);
        QCOMPARE(m_w->_note_widgets_by_num.value(1)->parentWidget(), m_w->note_root);
        QVERIFY(m_w->_note_widgets_by_num.value(1)->isVisible());
    }

    // A real GPX file through the window's load: one row per note, in note order, each row
    // at the track index of its note.
    void gpxLoadBuildsTheSheet()
    {
        const QString gpx =
            test::realGpx(QStringLiteral("commons-dost__Ennstalerhuette_und_Tamischbachturm.gpx"));
        QVERIFY(QFile::exists(gpx));
        m_w->file_modificato_flag = false;
        m_dialogs->answer(gpx);
        m_dialogs->answerButton(QMessageBox::No); // no thinning
        m_w->carica_gpx();
        QApplication::processEvents();
        const int notes = count_notes(m_w->database_traccia);
        QVERIFY(notes >= 2);
        QCOMPARE(m_w->_note_widgets_by_num.size(), notes);
        const QList<int> wps = waypoint_indices(m_w->database_traccia);
        for (int n = 1; n <= notes; ++n) {
            QCOMPARE(m_w->_note_idx_by_num.value(n), wps[n - 1]);
            QCOMPARE(m_w->_note_widgets_by_num.value(n)->box_num->text(), QString::number(n));
        }
        QCOMPARE(m_w->_note_widgets_by_num.value(notes)->cap_small->text(), QStringLiteral("--º"));
        if (qEnvironmentVariableIsSet("VEXA_SHEET_SHOT"))
            m_w->grab().save(qEnvironmentVariable("VEXA_SHEET_SHOT"));
    }

    void statusAndSelectionThroughTheWindow()
    {
        NoteRow *row = m_w->_note_widgets_by_num.value(2);
        Q_EMIT row->canvasB->on_clicked();
        QCOMPARE(m_w->_selected_vector_num, std::optional<int>(2));
        QCOMPARE(m_w->statusBar()->currentMessage(), QStringLiteral("OUT su nota=2  (bivio deselezionato)"));
        // A press on a canvas is the canvas's own: its centre selects that note's OUT vector,
        // and the application's filter does not undo it.
        VectorCanvas *c3 = m_w->_note_widgets_by_num.value(3)->canvasB;
        QTest::mousePress(c3, Qt::LeftButton, {}, QPoint(c3->width() / 2, c3->height() / 2));
        QCOMPARE(m_w->_selected_vector_num, std::optional<int>(3));
        QVERIFY(c3->is_selected());
        QVERIFY(!row->canvasB->is_selected());
        // A press on column A (through the application's filter) drops it.
        QTest::mousePress(m_w->_note_widgets_by_num.value(3)->lbl_prog, Qt::LeftButton);
        QCOMPARE(m_w->_selected_vector_num, std::optional<int>());
        QVERIFY(!c3->is_selected());
    }

    void noteEditsSetTheModifiedFlag()
    {
        m_w->file_modificato_flag = false;
        IconRecord icon;
        icon.file = QStringLiteral("/x/t1.png");
        Q_EMIT m_w->_note_widgets_by_num.value(4)->canvasB->on_icon_changed({icon});
        QVERIFY(m_w->file_modificato_flag);
        QCOMPARE(m_w->database_traccia[3].noteView().icone->size(), 1);
    }

    // After a point edit the sheet is rebuilt after the current event and the edited note is
    // brought into view highlighted.
    void pointEditRefreshHighlightsTheNote()
    {
        m_w->refresh_after_track_change(RefreshKind::PointEdit, 2);
        QTRY_VERIFY(m_w->_note_widgets_by_num.value(3) && m_w->_note_widgets_by_num.value(3)->is_selected());
    }
};

VEXA_GUI_TEST_MAIN(TestMainWindowSheet)
#include "test_mainwindow_sheet.moc"
