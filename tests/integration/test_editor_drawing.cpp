#include <QApplication>

#include "editorfixture.h"
#include "sheet/roadtypes.h"
#include "sheet/vectorcanvas.h"
#include "testmain.h"

#include <QAbstractButton>
#include <QDir>
#include <QImage>
#include <QTabWidget>
#include <QTextEdit>
#include <QWebEngineView>
#include <QtTest>

using namespace vexa;

namespace {

// A winding track of n points around the Alps with notes at `notes` (track indices).
Track windingTrack(int n, const QList<int> &notes)
{
    Track track;
    for (int i = 0; i < n; ++i) {
        TrackPoint p;
        p.indice = i;
        p.lat_trackpoint = 45.0 + 0.0004 * i;
        p.lon_trackpoint = 7.0 + 0.0006 * std::sin(i / 3.0);
        p.waypoint_nota = nullValue();
        track.append(p);
    }
    int num = 0;
    for (int idx : notes)
        track[idx].waypoint_nota = ++num;
    return track;
}

QString screenshotDir()
{
    const QString dir =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../screenshots"));
    QDir().mkpath(dir);
    return dir;
}

int inkIn(const QImage &image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            n += c.lightness() < 90 || c.hslSaturation() > 120; // black strokes, sign colours
        }
    return n;
}

} // namespace

// The whole editor with a drawn note: two junctions with their road types, an OUT road type,
// three icons from the tabs turned and mirrored, a caption; each icon tab filled. Saved to
// build/screenshots/ for a look by eye; the checks catch an empty view.
class TestEditorDrawing : public QObject
{
    Q_OBJECT

    test::EditorFixture m_f;

    QAbstractButton *tile(QChar prefix, const QString &name)
    {
        MainWindow &w = *m_f.w;
        w.tabs->setCurrentIndex(w._tabs_idx.value(prefix));
        const auto info = w._tab_btn_info.value(prefix);
        for (auto it = info.constBegin(); it != info.constEnd(); ++it)
            if (it.value().value(QStringLiteral("name")).toString() == name) return it.key();
        return nullptr;
    }

private Q_SLOTS:
    void drawnNote()
    {
        QString why;
        QVERIFY2(m_f.start(&why), qPrintable(why));
        MainWindow &w = *m_f.w;
        w.database_traccia = windingTrack(60, {0, 20, 40, 59});
        w.refresh_after_track_change(RefreshKind::Load);
        QVERIFY(m_f.waitIdle());
        const int num = 2;
        w._current_note_num = num;
        w._ensure_note_visible(num, true);

        // Two junctions, each with a road type.
        NoteContent &note = w.database_traccia[20].note();
        note.bivio_form = BivioForm::List;
        note.bivio = {Junction{{0, 0}, {-48, -22}, 4.0, 3}, Junction{{4, 18}, {46, 34}, 2.0, 4}};
        w.rebuild_notes_from_db();
        w._current_note_num = num;
        // A road type on the OUT vector.
        w.sheet->on_click_vector_out(num);
        w.apply_road_type_out(road_types().at(2));

        // Three icons from the tabs, then turned and mirrored.
        for (const QString &name : {QStringLiteral("t12_curva_dx.png"), QStringLiteral("a02_pericolo_2.png"),
                                    QStringLiteral("P06_ferrovia.png")}) {
            QAbstractButton *b = tile(name.at(0).toLower(), name);
            QVERIFY2(b, qPrintable(name));
            b->click();
        }
        VectorCanvas *canvas = w.sheet->canvas(num);
        QList<IconRecord> icons = canvas->state().icons;
        QCOMPARE(icons.size(), 3);
        icons[0].pos = QPointF(-70, -62);
        icons[0].angle = 20.0;
        icons[1].pos = QPointF(28, -64);
        icons[1].angle = -15.0;
        icons[1].flipX = true;
        icons[2].pos = QPointF(-76, 22);
        icons[2].angle = 90.0;
        icons[2].flipX = true;
        canvas->set_icons(icons);
        w._save_icons_for_note(num, icons);

        // The caption, typed as the user types it.
        w._start_edit_text(num);
        QTextEdit *editor = w.sheet->row(num)->desc_edit;
        QTest::keyClicks(editor, QStringLiteral("bivio a sx, pista"));
        w.sheet->_commit_note_text(num);

        w.tabs->setCurrentIndex(w._tabs_idx.value('t'));
        QTest::qWait(300);
        QCoreApplication::processEvents();
        const QImage shot = w.grab().toImage();
        QVERIFY(shot.save(QDir(screenshotDir()).filePath(QStringLiteral("editor_drawing.png"))));
        QVERIFY(canvas->render_image().save(
            QDir(screenshotDir()).filePath(QStringLiteral("editor_drawing_note.png"))));

        // Every tab filled: a picture of each.
        for (const QChar prefix : MainWindow::TAB_PREFIXES) {
            w.tabs->setCurrentIndex(w._tabs_idx.value(prefix));
            QCoreApplication::processEvents();
            QVERIFY(!w.icon_tabs->tiles(prefix).isEmpty());
            const QImage tab = w.tabs->grab().toImage();
            QVERIFY2(inkIn(tab) > 2000, qPrintable(QString(prefix)));
            QVERIFY(
                tab.save(QDir(screenshotDir()).filePath(QStringLiteral("editor_tab_%1.png").arg(prefix))));
        }
        QVERIFY(inkIn(canvas->render_image()) > 1500);
    }
};

VEXA_GUI_TEST_MAIN(TestEditorDrawing)
#include "test_editor_drawing.moc"
