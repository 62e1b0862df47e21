#include <QApplication>

#include "sheet/flowlayout.h"
#include "sheet/vectorcanvas.h"
#include "testmain.h"
#include "windowfixture.h"

#include <QClipboard>
#include <QDir>
#include <QLineEdit>
#include <QMimeData>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

using namespace vexa;
using vexa::test::WindowFixture;

namespace {

void writeImage(const QString &path, const QSize &size)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage img(size, QImage::Format_ARGB32);
    img.fill(QColor(10, 20, 30));
    QVERIFY(img.save(path));
}

QStringList tooltips(const QList<QAbstractButton *> &tiles)
{
    QStringList out;
    for (QAbstractButton *b : tiles)
        out << b->toolTip();
    return out;
}

} // namespace

// The icon tabs in the main window: lazy loading from the library folders, tiles, placing an
// icon on a note, and paste, rename and delete of the user's icon files.
class TestIconTabs : public QObject
{
    Q_OBJECT
private:
    WindowFixture m_fx;
    std::unique_ptr<test::ScriptedDialogs> m_dialogs;
    std::unique_ptr<MainWindow> m_w;
    QString m_user;

    QString program(const QString &name) const { return m_fx.programDir.filePath("Icons/" + name); }
    void openWindow()
    {
        m_w = std::make_unique<MainWindow>(m_dialogs.get(), nullptr, m_fx.options());
        m_w->show();
        m_w->database_traccia = test::makeTrack(10, 4);
        m_w->refresh_after_track_change(RefreshKind::Load);
        QApplication::processEvents();
    }
    QAbstractButton *tile(QChar prefix, const QString &tooltip) const
    {
        for (QAbstractButton *b : m_w->icon_tabs->tiles(prefix))
            if (b->toolTip() == tooltip) return b;
        return nullptr;
    }
    QList<IconRecord> icons(int num) const
    {
        const TrackPoint &p = m_w->database_traccia.at(m_w->_note_idx_by_num.value(num));
        return p.noteView().icone.value_or(QList<IconRecord>());
    }

private Q_SLOTS:
    void init()
    {
        m_fx.startCase();
        m_user = user_icons_dir();
        QDir(m_user).removeRecursively();
        QDir(m_fx.programDir.filePath("Icons")).removeRecursively();
        QDir(m_fx.programDir.filePath("_internal")).removeRecursively();
        m_dialogs = std::make_unique<test::ScriptedDialogs>();
        QGuiApplication::clipboard()->clear();
    }
    void cleanup()
    {
        m_w.reset();
        m_dialogs.reset();
    }

    // Only the terrain tab is read at start-up; a tab is built when first shown, once.
    void loadsTabsLazily()
    {
        writeImage(program("t1_a.png"), {35, 35});
        writeImage(program("a1_b.png"), {35, 35});
        openWindow();
        QCOMPARE(m_w->_tabs_loaded, QSet<QChar>{'t'});
        QCOMPARE(m_w->icon_tabs->tiles('t').size(), 1);
        QCOMPARE(m_w->icon_tabs->tiles('a').size(), 0);
        writeImage(program("a2_c.png"), {35, 35});
        m_w->tabs->setCurrentIndex(m_w->_tabs_idx.value('a'));
        QCOMPARE(m_w->_tabs_loaded, (QSet<QChar>{'t', 'a'}));
        QCOMPARE(m_w->icon_tabs->tiles('a').size(), 2);
        // Files added later show only after the next start.
        writeImage(program("a3_d.png"), {35, 35});
        m_w->tabs->setCurrentIndex(0);
        m_w->tabs->setCurrentIndex(m_w->_tabs_idx.value('a'));
        QCOMPARE(m_w->icon_tabs->tiles('a').size(), 2);
        QCOMPARE(m_w->_idx_to_tab_prefix.value(4), QChar('s'));
        QCOMPARE(m_w->_tab_map.value('s').flow->horizontalSpacing(), 2);
        QCOMPARE(m_w->_tab_map.value('t').flow->verticalSpacing(), 6);
    }

    // Which files show, in which order, with which tooltips and tile sizes.
    void buildsTiles()
    {
        writeImage(m_user + "/t1_a.png", {350, 35});
        writeImage(program("t1_a.png"), {10, 100});
        writeImage(program("t10_a.png"), {10, 100});
        writeImage(program("t2_b.png"), {35, 35});
        writeImage(m_fx.programDir.filePath("_internal/Icons/t3_b.png"), {35, 35});
        writeImage(m_fx.programDir.filePath("_internal/Icons/t3_A.png"), {35, 35});
        writeImage(program("tx1.png"), {35, 35});
        writeImage(program("terrain.png"), {35, 35});
        writeImage(program("a5.webp"), {35, 35});
        QFile broken(program("t4_rotto.png"));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("no picture");
        broken.close();
        openWindow();

        const QList<QAbstractButton *> tiles = m_w->icon_tabs->tiles('t');
        QCOMPARE(tooltips(tiles), (QStringList{"T01 · a", "T02 · b", "T03 · A", "T03 · b", "T10 · a"}));
        // The user's 350 × 35 picture hides the program's 10 × 100 one.
        QCOMPARE(tiles.at(0)->size(), QSize(124, 39));
        QCOMPARE(tiles.at(0)->iconSize(), QSize(120, 35));
        QCOMPARE(tiles.at(4)->size(), QSize(28, 39));
        QCOMPARE(tiles.at(1)->size(), QSize(39, 39));
        QVERIFY(qobject_cast<QToolButton *>(tiles.at(0))->autoRaise());
        QCOMPARE(tiles.at(0)->styleSheet(), IconTabs::TILE_STYLE);
        const QVariantMap first = m_w->_tab_btn_info.value('t').value(tiles.at(0));
        QCOMPARE(first.value("file").toString(), m_user + "/t1_a.png");
        QCOMPARE(first.value("name").toString(), QStringLiteral("t1_a.png"));
        QCOMPARE(first.value("num").toInt(), 1);
        QCOMPARE(first.value("label").toString(), QStringLiteral("a"));

        m_w->tabs->setCurrentIndex(m_w->_tabs_idx.value('a'));
        QCOMPARE(tooltips(m_w->icon_tabs->tiles('a')), QStringList{"A05"});
    }

    // Shipped labels are Italian file names: tooltips show them in the interface language and
    // follow a switch; a label the table does not know (the user's own) stays as it is.
    void tooltipsFollowTheLanguage()
    {
        writeImage(program("t12_curva_dx.png"), {35, 35});
        writeImage(program("t13_Curva_Mia.png"), {35, 35});
        writeImage(program("a4_attenzione.png"), {35, 35});
        openWindow();
        const QList<QAbstractButton *> tiles = m_w->icon_tabs->tiles('t');
        m_w->set_language(QStringLiteral("en"));
        QCOMPARE(tooltips(tiles), (QStringList{"T12 · right bend", "T13 · Curva Mia"}));
        m_w->set_language(QStringLiteral("es"));
        QCOMPARE(tooltips(tiles), (QStringList{"T12 · curva a la derecha", "T13 · Curva Mia"}));
        // A tab first shown after the switch starts in the language of the moment.
        m_w->tabs->setCurrentIndex(m_w->_tabs_idx.value('a'));
        QCOMPARE(tooltips(m_w->icon_tabs->tiles('a')), QStringList{"A04 · atención"});
        m_w->set_language(QStringLiteral("it"));
        QCOMPARE(tooltips(tiles), (QStringList{"T12 · curva dx", "T13 · Curva Mia"}));
        QCOMPARE(tooltips(m_w->icon_tabs->tiles('a')), QStringList{"A04 · attenzione"});
        // The tile record keeps the file's own label, whatever the language.
        QCOMPARE(m_w->_tab_btn_info.value('t').value(tiles.at(0)).value("label").toString(),
                 QStringLiteral("curva dx"));
    }

    // A click selects the tile and adds one icon record to the note to act on, every time.
    void placesIcons()
    {
        writeImage(program("t1_a.png"), {35, 35});
        writeImage(program("t2_b.png"), {35, 35});
        openWindow();
        QAbstractButton *a = tile('t', "T01 · a"), *b = tile('t', "T02 · b");
        QSignalSpy modified(m_w->sheet.get(), &Sheet::modified);

        a->click();
        QCOMPARE(m_w->statusBar()->currentMessage(),
                 QStringLiteral("Seleziona una nota (colonna A) prima di aggiungere un'icona."));
        QCOMPARE(modified.count(), 0);
        QCOMPARE(a->styleSheet(), IconTabs::TILE_SELECTED_STYLE);

        m_w->_current_note_num = 2;
        m_w->file_modificato_flag = false;
        modified.clear();
        a->click();
        a->click();
        b->click();
        QCOMPARE(modified.count(), 3); // one per click
        QVERIFY(m_w->file_modificato_flag);
        QCOMPARE(m_w->statusBar()->currentMessage(), QStringLiteral("Aggiunta icona: b"));
        QCOMPARE(a->styleSheet(), IconTabs::TILE_STYLE);
        QCOMPARE(b->styleSheet(), IconTabs::TILE_SELECTED_STYLE);
        const QList<IconRecord> placed = icons(2);
        QCOMPARE(placed.size(), 3);
        QCOMPARE(placed.at(0).file, program("t1_a.png"));
        QCOMPARE(placed.at(1).file, program("t1_a.png"));
        QCOMPARE(placed.at(2).file, program("t2_b.png"));
        QCOMPARE(placed.at(2).angle, 0.0);
        QCOMPARE(placed.at(2).size, 28);
        QVERIFY(!placed.at(2).flipX);
        // The first keeps the corner it always had; the next ones cascade to free spots.
        QVERIFY(!placed.at(0).pos);
        QVERIFY(placed.at(1).pos && placed.at(2).pos);
        QVERIFY(*placed.at(1).pos != *placed.at(2).pos);
        QCOMPARE(m_w->sheet->canvas(2)->state().icons.size(), 3);
        QVERIFY(icons(1).isEmpty());

        // Each placing is one step to undo.
        m_w->annulla();
        QApplication::processEvents();
        QCOMPARE(icons(2).size(), 2);
        QCOMPARE(m_w->sheet->canvas(2)->state().icons.size(), 2);
        m_w->ripeti();
        QApplication::processEvents();
        QCOMPARE(icons(2).size(), 3);

        // With no current note the recent one is used; a number without a row is reported.
        m_w->_current_note_num.reset();
        m_w->_recent_note_num = 3;
        b->click();
        QCOMPARE(icons(3).size(), 1);
        m_w->_recent_note_num = 42;
        modified.clear();
        b->click();
        QCOMPARE(m_w->statusBar()->currentMessage(), QStringLiteral("Nota non trovata."));
        QCOMPARE(modified.count(), 0);
        // A tile with no record.
        QToolButton stray;
        m_w->_on_tab_icon_click('t', &stray);
        QCOMPARE(m_w->statusBar()->currentMessage(), QStringLiteral("Icona non trovata."));
    }

    // Pasted pictures become t01_icona.png, t02_icona.png in the user folder, each a new
    // selected tile at the end of the tab.
    void pastes()
    {
        writeImage(program("t5_x.png"), {35, 35});
        openWindow();
        m_w->_on_tab_paste('t');
        QCOMPARE(m_dialogs->last().title, QStringLiteral("Incolla icona"));
        QCOMPARE(m_dialogs->last().text, QStringLiteral("Il clipboard non contiene un’immagine valida."));
        QVERIFY(!QDir(m_user).exists() || QDir(m_user).isEmpty());

        QImage wide(400, 100, QImage::Format_ARGB32);
        wide.fill(Qt::red);
        QGuiApplication::clipboard()->setImage(wide);
        m_w->_on_tab_paste('t');
        QVERIFY(QFile::exists(m_user + "/t01_icona.png"));
        // A local file address in the clipboard.
        const QString tall = m_fx.programDir.filePath("tall.png");
        writeImage(tall, {10, 100});
        auto *mime = new QMimeData;
        mime->setUrls(
            {QUrl::fromLocalFile(m_fx.programDir.filePath("missing.png")), QUrl::fromLocalFile(tall)});
        QGuiApplication::clipboard()->setMimeData(mime);
        m_w->_on_tab_paste('t');
        QVERIFY(QFile::exists(m_user + "/t02_icona.png"));
        QCOMPARE(QImage(m_user + "/t01_icona.png").size(), QSize(120, 35));
        QCOMPARE(QImage(m_user + "/t02_icona.png").size(), QSize(24, 35));
        QCOMPARE(QDir(m_user).entryList(QDir::Files).size(), 2);

        const QList<QAbstractButton *> tiles = m_w->icon_tabs->tiles('t');
        QCOMPARE(tooltips(tiles), (QStringList{"T05 · x", "T01 · icona", "T02 · icona"}));
        QCOMPARE(tiles.at(2)->objectName(), QStringLiteral("icon_t02_icona"));
        QCOMPARE(tiles.at(2)->size(), QSize(28, 39));
        QCOMPARE(m_w->_tab_selected.value('t'), tiles.at(2));
        QCOMPARE(tiles.at(2)->styleSheet(), IconTabs::TILE_SELECTED_STYLE);
        QCOMPARE(tiles.at(1)->styleSheet(), IconTabs::TILE_STYLE);
        const QVariantMap rec = m_w->_tab_btn_info.value('t').value(tiles.at(2));
        QCOMPARE(rec.value("name").toString(), QStringLiteral("t02_icona.png"));
        QCOMPARE(rec.value("num").toInt(), 2);
        QCOMPARE(rec.value("label").toString(), QStringLiteral("icona"));
        // The number follows the user folder only, whatever the program ships.
        m_w->tabs->setCurrentIndex(m_w->_tabs_idx.value('a'));
        m_w->_on_tab_paste('a');
        QVERIFY(QFile::exists(m_user + "/a01_icona.png"));
    }

    // F2 renames the selected tile's PNG file; icons placed from it follow the new name.
    void renames()
    {
        writeImage(program("t5_x.png"), {35, 35});
        writeImage(program("t6_y.jpg"), {35, 35});
        openWindow();
        m_w->_on_tab_rename('t'); // nothing selected
        QVERIFY(m_dialogs->shown.isEmpty());

        QAbstractButton *x = tile('t', "T05 · x");
        m_w->_current_note_num = 1;
        x->click();
        QSignalSpy modified(m_w->sheet.get(), &Sheet::modified);
        m_dialogs->answer(QStringLiteral("Curva Dx!"));
        m_w->_on_tab_rename('t');
        QCOMPARE(m_dialogs->last().kind, QStringLiteral("text"));
        QCOMPARE(m_dialogs->last().title, QStringLiteral("Rinomina icona"));
        QCOMPARE(m_dialogs->last().text, QStringLiteral("Nuovo nome:"));
        const QString renamed = program("t05_curva_dx.png");
        QVERIFY(QFile::exists(renamed));
        QVERIFY(!QFile::exists(program("t5_x.png")));
        QCOMPARE(x->toolTip(), QStringLiteral("T05 · curva_dx"));
        QCOMPARE(m_w->icon_tabs->tiles('t').indexOf(x), 0);
        const QVariantMap rec = m_w->_tab_btn_info.value('t').value(x);
        QCOMPARE(rec.value("file").toString(), renamed);
        QCOMPARE(rec.value("name").toString(), QStringLiteral("t05_curva_dx.png"));
        QCOMPARE(icons(1).at(0).file, renamed);
        QCOMPARE(modified.count(), 1);

        // Cancelled: nothing. A .jpg icon is not renamed.
        m_w->_on_tab_rename('t');
        QVERIFY(QFile::exists(renamed));
        tile('t', "T06 · y")->click();
        m_dialogs->answer(QStringLiteral("z"));
        m_w->_on_tab_rename('t');
        QVERIFY(QFile::exists(program("t6_y.jpg")));
        QCOMPARE(tile('t', "T06 · y")->toolTip(), QStringLiteral("T06 · y"));
    }

    // Ctrl+Delete removes the file and the tile; notes keep their records, drawn without it.
    void deletes()
    {
        writeImage(program("t1_a.png"), {35, 35});
        writeImage(program("t2_b.png"), {35, 35});
        openWindow();
        m_w->_on_tab_delete('t'); // nothing selected
        QCOMPARE(m_w->icon_tabs->tiles('t').size(), 2);
        m_w->_current_note_num = 1;
        tile('t', "T01 · a")->click();
        QSignalSpy modified(m_w->sheet.get(), &Sheet::modified);
        m_w->_on_tab_delete('t');
        QVERIFY(!QFile::exists(program("t1_a.png")));
        QCOMPARE(tooltips(m_w->icon_tabs->tiles('t')), QStringList{"T02 · b"});
        QVERIFY(!m_w->_tab_selected.contains('t'));
        QCOMPARE(m_w->_tab_btn_info.value('t').size(), 1);
        QCOMPARE(m_w->statusBar()->currentMessage(), QStringLiteral("t: icona eliminata"));
        QCOMPARE(icons(1).size(), 1);
        QCOMPARE(modified.count(), 0);
        m_w->sheet->canvas(1)->render_image(); // a record without its file is left out, no crash
    }

    // The keys reach the shown tab's commands.
    void shortcuts()
    {
        writeImage(program("t5_x.png"), {35, 35});
        writeImage(program("a1_b.png"), {35, 35});
        openWindow();
        m_w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_w.get()));
        if (QWidget *focused = QApplication::focusWidget()) focused->clearFocus();
        tile('t', "T05 · x")->click();
        m_dialogs->answer(QStringLiteral("nuovo"));
        QTest::keyClick(m_w.get(), Qt::Key_F2);
        QVERIFY(QFile::exists(program("t05_nuovo.png")));

        QImage img(50, 50, QImage::Format_ARGB32);
        img.fill(Qt::green);
        QGuiApplication::clipboard()->setImage(img);
        m_w->tabs->setCurrentIndex(m_w->_tabs_idx.value('a'));
        QTest::keyClick(m_w.get(), Qt::Key_V, Qt::ControlModifier);
        QVERIFY(QFile::exists(m_user + "/a01_icona.png"));
        QVERIFY(!QFile::exists(m_user + "/t01_icona.png"));

        QTest::keyClick(m_w.get(), Qt::Key_Delete, Qt::ControlModifier);
        QVERIFY(!QFile::exists(m_user + "/a01_icona.png"));
        QVERIFY(QFile::exists(program("t05_nuovo.png"))); // the terrain tab is not shown

        // A focused text field takes its own keys first.
        m_w->title_edit->setFocus();
        QVERIFY(QTest::qWaitFor([&] { return m_w->title_edit->hasFocus(); }));
        QGuiApplication::clipboard()->setImage(img);
        QTest::keyClick(m_w->title_edit, Qt::Key_V, Qt::ControlModifier);
        QVERIFY(!QFile::exists(m_user + "/a01_icona.png"));
    }
};

VEXA_GUI_TEST_MAIN(TestIconTabs)
#include "test_icontabs.moc"
