#include <QApplication>

#include "../app/windowfixture.h"
#include "sheet/commandbar.h"
#include "sheet/vectorcanvas.h"
#include "testmain.h"

#include <QFile>
#include <QHBoxLayout>
#include <QStatusBar>
#include <QTextEdit>
#include <QToolButton>
#include <QtTest>

using namespace vexa;
using vexa::test::WindowFixture;

// The command bar inside the main window: built from the program folder's file, localised
// tooltips, status texts in the window's status line, the modified flag.
class TestMainWindowCommandBar : public QObject
{
    Q_OBJECT
private:
    WindowFixture m_fx;
    std::unique_ptr<test::ScriptedDialogs> m_dialogs;
    std::unique_ptr<MainWindow> m_w;

    void open(const QString &programDir = QString())
    {
        m_dialogs = std::make_unique<test::ScriptedDialogs>();
        m_w = std::make_unique<MainWindow>(m_dialogs.get(), nullptr, m_fx.options(programDir));
        m_w->show();
        m_w->database_traccia = test::makeTrack(10, 4);
        m_w->refresh_after_track_change(RefreshKind::Load);
        QApplication::processEvents();
        m_w->file_modificato_flag = false;
    }
    QStringList barKeys() const
    {
        QStringList keys;
        for (int i = 0; i < m_w->buttons_row->count(); ++i)
            if (QWidget *b = m_w->buttons_row->itemAt(i)->widget()) keys << b->objectName();
        return keys;
    }
    QToolButton *button(const QString &key) const
    {
        return qobject_cast<QToolButton *>(m_w->bar_buttons.value(key));
    }

private Q_SLOTS:
    void init() { m_fx.startCase(); }
    void cleanup()
    {
        m_w.reset();
        m_dialogs.reset();
        QFile::remove(QDir(m_fx.programDir.path()).filePath("toolbar_buttons.json"));
    }

    // No file in the program folder: the ten buttons, at the left end of the bar.
    void standardBarWithoutAFile()
    {
        open();
        QCOMPARE(barKeys(), standard_button_keys());
        QCOMPARE(m_w->bar_buttons.size(), 10);
        QVERIFY(m_w->buttons_row->itemAt(10)->spacerItem()); // the closing stretch
        QCOMPARE(m_w->buttons_bar->height(), MainWindow::H_BAR);
    }

    // The localised tooltips replace the configured ones; an extra key keeps its own.
    void localisedTooltipsOverrideTheFile()
    {
        QFile f(QDir(m_fx.programDir.path()).filePath("toolbar_buttons.json"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(R"({"porta_sotto_push_button": {"order": 1, "tooltip": "Specchia"},
                    "delete_push_button": {"order": 2, "tooltip": "Cancella"},
                    "my_extra": {"order": 3, "tooltip": "Extra"}})");
        f.close();
        open();
        QCOMPARE(barKeys(), QStringList({"porta_sotto_push_button", "delete_push_button", "my_extra"}));
        QCOMPARE(button("porta_sotto_push_button")->toolTip(), QStringLiteral("Flip H"));
        QCOMPARE(button("delete_push_button")->toolTip(), QStringLiteral("Delete selected"));
        QCOMPARE(button("my_extra")->toolTip(), QStringLiteral("Extra"));
        m_w->set_language(QStringLiteral("it"));
        QCOMPARE(button("delete_push_button")->toolTip(), QStringLiteral("Elimina selezionato"));
        QCOMPARE(button("my_extra")->toolTip(), QStringLiteral("Extra"));

        QTest::mouseClick(button("my_extra"), Qt::LeftButton);
        QVERIFY(m_w->statusBar()->currentMessage().endsWith(QStringLiteral(" punti — my_extra")));
    }

    // The shipped file and pictures, as laid out next to the program.
    void shippedBarHasItsPictures()
    {
        open(test::resourceDir());
        QCOMPARE(barKeys(), standard_button_keys());
        for (const QString &key : standard_button_keys())
            QVERIFY2(!button(key)->icon().isNull(), qPrintable(key));
        // A note drawn through the bar: two branches of two road types, a road type on the OUT
        // vector, the header CAP and a caption.
        m_w->_current_note_num = 2;
        QTest::mouseClick(button("bivio_push_button"), Qt::LeftButton);
        QTest::mouseClick(button("highway_road_type"), Qt::LeftButton);
        QTest::mouseClick(button("bivio_push_button"), Qt::LeftButton);
        Junction &second = m_w->database_traccia[1].note().bivio[1];
        QCOMPARE(second.rt, std::optional<int>(3));
        m_w->clear_bivio_selection();
        m_w->sheet->on_click_vector_out(2);
        QTest::mouseClick(button("asphalt_road_type"), Qt::LeftButton);
        QCOMPARE(m_w->database_traccia[1].road_type_out, 2);
        QTest::mouseClick(button("cap_push_button"), Qt::LeftButton);
        QTest::mouseClick(button("text_push_button"), Qt::LeftButton);
        QTest::keyClicks(m_w->_note_widgets_by_num.value(2)->desc_edit, QStringLiteral("bivio a destra"));
        m_w->title_edit->setFocus();
        QApplication::processEvents();
        QCOMPARE(m_w->database_traccia[1].noteView().testo.value(), QStringLiteral("BIVIO A DESTRA"));
        if (qEnvironmentVariableIsSet("VEXA_BAR_SHOT"))
            m_w->grab().save(qEnvironmentVariable("VEXA_BAR_SHOT"));
    }

    // A press on a bar button keeps the junction selection it acts on; the status texts land
    // in the window's status line and the edit sets the modified flag.
    void commandsThroughTheWindow()
    {
        open();
        m_w->_current_note_num = 2;
        QTest::mouseClick(button("bivio_push_button"), Qt::LeftButton);
        QVERIFY(m_w->statusBar()->currentMessage().endsWith(QStringLiteral(" punti — Bivio aggiunto")));
        QVERIFY(m_w->file_modificato_flag);
        QCOMPARE(m_w->_selected_bivio, std::optional<int>(2));
        QTest::mouseClick(button("asphalt_road_type"), Qt::LeftButton);
        QCOMPARE(m_w->statusBar()->currentMessage(), QStringLiteral("Spessore bivio: Strada asfaltata"));
        QCOMPARE(m_w->database_traccia[1].noteView().bivio.first().th, 8.0);

        m_w->file_modificato_flag = false;
        QTest::mouseClick(button("delete_push_button"), Qt::LeftButton);
        QCOMPARE(m_w->statusBar()->currentMessage(), QStringLiteral("Bivio eliminato."));
        QCOMPARE(m_w->database_traccia[1].noteView().bivio_form, BivioForm::Absent);
        QVERIFY(m_w->file_modificato_flag);

        QTest::mouseClick(button("text_push_button"), Qt::LeftButton);
        QTextEdit *editor = m_w->_note_widgets_by_num.value(2)->desc_edit;
        QVERIFY(!editor->isReadOnly());
    }

    // Writing a caption opened by a double-click: the window's one-key point commands stay
    // quiet until the writing ends.
    void captionKeysAreNotCommands()
    {
        open();
        QApplication::setActiveWindow(m_w.get());
        QVERIFY(QTest::qWaitForWindowActive(m_w.get()));
        QList<QAction *> keys{m_w->act_aggiungi_waypoint, m_w->act_wp_to_tp,    m_w->act_aggiungi_intermedio,
                              m_w->act_aggiungi_su_linea, m_w->act_muovi_punto, m_w->act_cancella_punto};
        int fired = 0;
        for (QAction *a : keys) {
            a->setEnabled(true);
            connect(a, &QAction::triggered, this, [&fired] { ++fired; });
        }
        QTextEdit *editor = m_w->_note_widgets_by_num.value(2)->desc_edit;
        editor->setFocus(); // read-only: a key is a command
        QTest::keyClick(editor, Qt::Key_L);
        QCOMPARE(fired, 1);
        fired = 0;
        QTest::mouseDClick(editor->viewport(), Qt::LeftButton, {}, editor->viewport()->rect().center());
        QVERIFY(editor->hasFocus());
        QTest::keyClicks(editor, QStringLiteral("wtaml"));
        QTest::keyClick(editor, Qt::Key_Delete);
        QCOMPARE(fired, 0);
        QCOMPARE(editor->toPlainText(), QStringLiteral("WTAML"));
        m_w->title_edit->setFocus();
        QApplication::processEvents();
        QCOMPARE(m_w->database_traccia[1].noteView().testo.value(), QStringLiteral("WTAML"));
        QVERIFY(m_w->file_modificato_flag);
    }

    // A new track drops the recent note: its number named a note of the old one.
    void loadClearsTheRecentNote()
    {
        open();
        m_w->sheet->set_recent_note(3);
        m_w->rebuild_notes_from_db();
        QVERIFY(m_w->_note_widgets_by_num.value(3)->is_recent());
        m_w->database_traccia = test::makeTrack(12, 5);
        m_w->refresh_after_track_change(RefreshKind::Load);
        QCOMPARE(m_w->_recent_note_num, std::optional<int>());
        for (NoteRow *r : std::as_const(m_w->_note_widgets_by_num))
            QVERIFY(!r->is_recent());
        m_w->_current_note_num.reset();
        QTest::mouseClick(button("bivio_push_button"), Qt::LeftButton);
        QVERIFY(m_w->statusBar()->currentMessage().endsWith(
            QStringLiteral("Seleziona una nota (colonna A) prima di aggiungere il bivio.")));
    }
};

VEXA_GUI_TEST_MAIN(TestMainWindowCommandBar)
#include "test_mainwindow_commandbar.moc"
