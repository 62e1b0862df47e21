#include <QApplication>

#include "editorfixture.h"
#include "sheet/commandbar.h"
#include "sheet/roadtypes.h"
#include "sheet/vectorcanvas.h"
#include "testmain.h"

#include <QAbstractButton>
#include <QDir>
#include <QImage>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolButton>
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

    static void click(QAbstractButton *button)
    {
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    static void drag(QWidget *w, QPointF from, QPointF to)
    {
        QTest::mousePress(w, Qt::LeftButton, {}, from.toPoint());
        QMouseEvent move(QEvent::MouseMove, to, w->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(w, &move);
        QTest::mouseRelease(w, Qt::LeftButton, {}, to.toPoint());
    }

    // The canvas's hit areas are those of its last paint.
    static void paint(QWidget *w)
    {
        w->update();
        QTest::qWait(40);
    }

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
        QCoreApplication::processEvents();
        VectorCanvas *canvas = w.sheet->canvas(num);
        const QPointF centre(canvas->width() / 2.0, canvas->height() / 2.0);

        // Two junctions from the command bar, each given a road type while it is selected;
        // the second is turned by its tip to the other side.
        QToolButton *junction = w.command_bar->buttons().value(QStringLiteral("bivio_push_button"));
        QVERIFY(junction);
        click(junction);
        click(w.command_bar->buttons().value(QStringLiteral("dirt_track_road_type")));
        click(junction);
        const NoteContent &note = w.database_traccia.at(20).noteView();
        QCOMPARE(note.bivio.size(), 2);
        drag(canvas, centre + note.bivio.at(1).punta, centre + QPointF(-46, 20));
        click(w.command_bar->buttons().value(QStringLiteral("off_road_type")));
        QCOMPARE(note.bivio.at(0).rt, std::optional<int>(3));
        QCOMPARE(note.bivio.at(1).rt, std::optional<int>(4));
        // A road type on the OUT vector.
        w.sheet->on_blank_canvas_click();
        w.sheet->clear_bivio_selection();
        w.sheet->on_click_vector_out(num);
        click(w.command_bar->buttons().value(QStringLiteral("asphalt_road_type")));
        QCOMPARE(w.database_traccia.at(20).road_type_out, 2);
        w.sheet->clear_vector_selection();

        // Three icons from the tabs; each dragged off the pile, then turned by its handle,
        // and two mirrored with the command bar.
        w._current_note_num = num;
        for (const QString &name : {QStringLiteral("t12_curva_dx.png"), QStringLiteral("a02_pericolo_2.png"),
                                    QStringLiteral("P06_ferrovia.png")}) {
            QAbstractButton *b = tile(name.at(0).toLower(), name);
            QVERIFY2(b, qPrintable(name));
            b->click();
        }
        QCOMPARE(canvas->state().icons.size(), 3);
        const QList<QPointF> spots{centre + QPointF(-78, -60), centre + QPointF(40, -62),
                                   centre + QPointF(-80, 30)};
        for (int i = 2; i >= 0; --i) {
            paint(canvas);
            const QPointF from = canvas->hits().icon_rects.at(i).center();
            drag(canvas, from, spots.at(i));
        }
        QToolButton *flip = w.command_bar->buttons().value(QStringLiteral("porta_sotto_push_button"));
        for (int i = 0; i < 3; ++i) {
            paint(canvas);
            QTest::mouseClick(canvas, Qt::LeftButton, {}, canvas->hits().icon_rects.at(i).center());
            paint(canvas);
            const QPointF handle = canvas->hits().icon_handles.at(i).center();
            drag(canvas, handle, handle + QPointF(10, 14));
            if (i > 0) click(flip);
        }
        const QList<IconRecord> icons =
            w.database_traccia.at(20).noteView().icone.value_or(QList<IconRecord>());
        QCOMPARE(icons.size(), 3);
        for (const IconRecord &icon : icons) {
            QVERIFY(icon.pos);
            QVERIFY(icon.angle != 0.0);
        }
        QVERIFY(!icons.at(0).flipX);
        QVERIFY(icons.at(1).flipX && icons.at(2).flipX);

        // The caption, opened by the text button and typed as the user types it.
        w._current_note_num = num;
        click(w.command_bar->buttons().value(QStringLiteral("text_push_button")));
        QTextEdit *editor = w.sheet->row(num)->desc_edit;
        QTest::keyClicks(editor, QStringLiteral("bivio a sx, pista"));
        w.sheet->_commit_note_text(num);
        QCOMPARE(w.database_traccia.at(20).noteView().testo.value_or(QString()).toLower(),
                 QStringLiteral("bivio a sx, pista"));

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
