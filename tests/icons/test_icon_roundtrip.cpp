/*
 * Takes one roadbook note through the whole life of its icons in a real main window. Tiles from
 * several tabs and a pasted picture are clicked onto note 2, one icon is turned and mirrored on
 * the canvas, and the document is saved. Another track then replaces the edited one, so what is
 * read back after opening comes from the file, and the export's zip is listed to look for each
 * icon by name. Dialogs are scripted: an answer is queued just before the call that asks for it.
 */
#include <QApplication>

#include "sheet/commandbar.h"
#include "sheet/vectorcanvas.h"
#include "testmain.h"
#include "windowfixture.h"

#include <zip.h>

#include <QAbstractButton>
#include <QClipboard>
#include <QDir>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

using namespace vexa;
using vexa::test::WindowFixture;

namespace {

// An archive that cannot be opened gives an empty list, so the caller's check for an entry fails
// instead of crashing.
QStringList zipNames(const QString &path)
{
    QStringList out;
    int err = 0;
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
    if (!z) return out;
    const zip_int64_t n = zip_get_num_entries(z, 0);
    for (zip_int64_t i = 0; i < n; ++i)
        out << QString::fromUtf8(zip_get_name(z, zip_uint64_t(i), 0));
    zip_close(z);
    return out;
}

} // namespace

// A note drawn with icons from the shipped tabs and a pasted one, turned and mirrored on the
// canvas, saved, opened again and exported: the pack holds every placed icon.
class TestIconRoundTrip : public QObject
{
    Q_OBJECT
    WindowFixture m_fx;

    // The tab is shown first because a tab's tiles are built only when it is first shown; before
    // that its records are missing. The name must match exactly, case included. Null when no tile
    // has it.
    static QAbstractButton *tile(MainWindow &w, QChar prefix, const QString &name)
    {
        w.tabs->setCurrentIndex(w._tabs_idx.value(prefix));
        const auto info = w._tab_btn_info.value(prefix);
        for (auto it = info.constBegin(); it != info.constEnd(); ++it)
            if (it.value().value("name").toString() == name) return it.key();
        return nullptr;
    }

private Q_SLOTS:
    void drawSaveOpenExport()
    {
        m_fx.startCase();
        // The pasted icon's number follows the files in the user folder, so a leftover there would
        // turn the expected I01 into another number.
        QDir(user_icons_dir()).removeRecursively();
        test::ScriptedDialogs dialogs;
        MainWindow w(&dialogs, nullptr, m_fx.options(test::resourceDir()));
        w.show();
        w.database_traccia = test::makeTrack(10, 4);
        w.refresh_after_track_change(RefreshKind::Load);
        QApplication::processEvents();

        // A click places its icon on the current note; with no note to act on it would only leave
        // a message in the status bar.
        w._current_note_num = 2;
        const QStringList shipped{"t12_curva_dx.png", "a02_pericolo_2.png", "P06_ferrovia.png",
                                  "s06_limite_30.png"};
        for (const QString &name : shipped) {
            // Tabs are keyed by small letters, while a shipped name may start with a capital:
            // "P06_ferrovia.png" is looked up under 'p'.
            QAbstractButton *b = tile(w, name.at(0).toLower(), name);
            QVERIFY2(b, qPrintable(name));
            b->click();
        }
        QImage picture(80, 40, QImage::Format_ARGB32);
        picture.fill(Qt::darkGreen);
        QGuiApplication::clipboard()->setImage(picture);
        // Pasting only makes the file and its selected tile. The click on that tile is what places
        // the icon.
        w._on_tab_paste('i');
        QCOMPARE(w._tab_selected.value('i')->toolTip(), QStringLiteral("I01 · icona"));
        w._tab_selected.value('i')->click();

        // A junction from the command bar, given the off-road type while selected.
        QTest::mouseClick(w.command_bar->buttons().value(QStringLiteral("bivio_push_button")),
                          Qt::LeftButton);
        QTest::mouseClick(w.command_bar->buttons().value(QStringLiteral("off_road_type")), Qt::LeftButton);
        QCOMPARE(w.database_traccia.at(1).noteView().bivio.size(), 1);

        // Turned, then mirrored with H on the canvas.
        VectorCanvas *canvas = w.sheet->canvas(2);
        // Four shipped icons and the pasted one.
        QCOMPARE(canvas->state().icons.size(), 5);
        QList<IconRecord> turned = canvas->state().icons;
        turned[0].angle = 30.0;
        turned[0].pos = QPointF(-60, -40);
        canvas->set_icons(turned);
        // The canvas and the note's record get the same list, so the mirroring that follows starts
        // from equal states.
        w._save_icons_for_note(2, turned);
        canvas->set_icon_selected(0);
        canvas->setFocus();
        QTest::keyClick(canvas, Qt::Key_H);
        // Read from the track's record, not the canvas: the key press must reach the note's data.
        QVERIFY(w.database_traccia.at(1).noteView().icone->at(0).flipX);

        QTemporaryDir out;
        const QString doc = out.filePath("trip.json");
        dialogs.answer(doc);
        QCOMPARE(w.salva_roadbook(), MainWindow::SaveOutcome::Saved);

        w.database_traccia = test::makeTrack(3, 2);
        w.refresh_after_track_change(RefreshKind::Load);
        w.file_modificato_flag = false;
        dialogs.answer(doc);
        w.apri_roadbook();
        const QList<IconRecord> opened =
            w.database_traccia.at(1).noteView().icone.value_or(QList<IconRecord>());
        // A note without icons was read as an empty list above, so it fails here before any
        // element is accessed.
        QCOMPARE(opened.size(), 5);
        QStringList names;
        for (const IconRecord &icon : opened) {
            QVERIFY2(QFileInfo::exists(icon.file), qPrintable(icon.file));
            names << icon.name;
        }
        // The order of placing survives the file too, with the pasted icon last.
        QCOMPARE(names, shipped + QStringList{"i01_icona.png"});
        QCOMPARE(opened.at(0).angle, 30.0);
        QVERIFY(opened.at(0).flipX);
        QCOMPARE(opened.at(0).pos, QPointF(-60, -40));
        QCOMPARE(w.sheet->canvas(2)->state().icons.size(), 5);
        QCOMPARE(w.database_traccia.at(1).noteView().bivio.size(), 1);
        QCOMPARE(w.database_traccia.at(1).noteView().bivio.at(0).rt, std::optional<int>(4));

        dialogs.answer(out.filePath("pack.zip"));
        w.esporta_digitale();
        QCOMPARE(dialogs.last().icon, QMessageBox::Information);
        const QStringList entries = zipNames(out.filePath("pack.zip"));
        // Pack entries are in small letters: "P06_ferrovia.png" is expected as
        // "Vexa_Reader_pack/icons/p06_ferrovia.png".
        for (const QString &name : names)
            QVERIFY2(entries.contains("Vexa_Reader_pack/icons/" + name.toLower()),
                     qPrintable(entries.join(", ")));
    }
};

VEXA_GUI_TEST_MAIN(TestIconRoundTrip)
#include "test_icon_roundtrip.moc"
