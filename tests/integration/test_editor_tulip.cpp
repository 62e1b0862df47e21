#include <QApplication>

#include "editorfixture.h"
#include "sheet/commandbar.h"
#include "sheet/iconmime.h"
#include "sheet/icontabs.h"
#include "mapfixture.h"
#include "sheet/tulippainter.h"
#include "sheet/vectorcanvas.h"
#include "testmain.h"
#include "track/trackmath.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMimeData>
#include <QImage>
#include <QTabWidget>
#include <QToolButton>
#include <QWebEngineView>
#include <QtTest>

#include <cmath>

using namespace vexa;

namespace {

// A recorded track: a point every 1.5 m, off by up to ±3 m (a slow drift and a little jitter
// from fix to fix, from a fixed seed); 300 m
// north, a right turn of 90°, 300 m east, a left turn of 30°, 300 m on. Notes at the start,
// both corners and the end.
Track denseTrack()
{
    constexpr double lat0 = 45.5, lon0 = 7.2, step = 1.5;
    const double mLat = EARTH_RADIUS_M * M_PI / 180.0, mLon = mLat * std::cos(lat0 * M_PI / 180.0);
    quint32 seed = 2026;
    auto jitter = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return (double(seed >> 8) / double(1u << 24) - 0.5) * 1.0;
    };
    Track track;
    double e = 0.0, n = 0.0;
    for (int i = 0; i <= 600; ++i) {
        const double heading = i <= 200 ? 0.0 : i <= 400 ? 90.0 : 60.0;
        if (i > 0) {
            e += step * std::sin(heading * M_PI / 180.0);
            n += step * std::cos(heading * M_PI / 180.0);
        }
        TrackPoint p;
        p.indice = i;
        p.lat_trackpoint = lat0 + (n + 2.5 * std::cos(i / 55.0 + 2.0) + jitter()) / mLat;
        p.lon_trackpoint = lon0 + (e + 2.5 * std::sin(i / 40.0 + 1.0) + jitter()) / mLon;
        p.waypoint_nota = (i == 0 || i == 200 || i == 400 || i == 600) ? QVariant(0) : nullValue();
        track.append(p);
    }
    rinumera_waypoints(track);
    return track;
}

QString screenshotDir()
{
    const QString dir = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../screenshots"));
    QDir().mkpath(dir);
    return dir;
}

void drag(QWidget *w, QPointF from, QPointF to, Qt::KeyboardModifiers mods)
{
    QTest::mousePress(w, Qt::LeftButton, mods, from.toPoint());
    for (int k = 1; k <= 5; ++k) {
        const QPointF at = from + (to - from) * (k / 5.0);
        QMouseEvent move(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, mods);
        QApplication::sendEvent(w, &move);
    }
    QTest::mouseRelease(w, Qt::LeftButton, mods, to.toPoint());
}

} // namespace

// The whole editor on a dense recorded track: the tulips drawn true, one arrow corrected by
// hand, one icon resized, and the map's note dots numbered, following renumbering and undo.
// Saved to build/screenshots/ for a look by eye.
class TestEditorTulip : public QObject
{
    Q_OBJECT

    test::EditorFixture m_f;

    QList<int> labels() { return toInts(m_f.js(QStringLiteral("window.noteLabels()")).toList()); }
    static QList<int> toInts(const QVariantList &l)
    {
        QList<int> out;
        for (const QVariant &v : l)
            out.append(v.toInt());
        return out;
    }
    QString shown()
    {
        QStringList out;
        for (int n : labels())
            out << QString::number(n);
        return out.join(u',');
    }
    bool labelsAre(const QList<int> &want)
    {
        return QTest::qWaitFor([&] { return m_f.waitIdle(2000) && labels() == want; }, 30000);
    }

private Q_SLOTS:
    void denseTrackDrawnTrue()
    {
        QString why;
        QVERIFY2(m_f.start(&why), qPrintable(why));
        MainWindow &w = *m_f.w;
        w.database_traccia = denseTrack();
        w.refresh_after_track_change(RefreshKind::Load);
        QVERIFY(m_f.waitIdle());

        // The corners as drawn: 90° right and 30° left, within 10°.
        for (const auto &[num, turn] : {std::pair{2, 90.0}, std::pair{3, -30.0}}) {
            const TulipState &s = w.sheet->canvas(num)->state();
            QVERIFY(s.b_in && s.b_out);
            const double drawn = TulipPainter::turn_angle(*s.b_in, *s.b_out);
            QVERIFY2(std::abs(drawn - turn) <= 10.0, qPrintable(QStringLiteral("%1: %2").arg(num).arg(drawn)));
        }

        // Note 3's OUT arrow turned by hand to 45° left, on the 5° grid.
        VectorCanvas *c3 = w.sheet->canvas(3);
        const QPointF o(c3->width() / 2.0, c3->height() / 2.0);
        const double len = TulipPainter::vector_length(c3->width(), c3->height());
        drag(c3, o + TulipPainter::along(*TulipPainter::out_angle(c3->state()), len),
             o + TulipPainter::along(314.0, len), Qt::ShiftModifier);
        QCOMPARE(w.database_traccia.at(400).noteView().freccia_out, std::optional<double>(315.0));
        QVERIFY(w.file_modificato_flag);

        // An icon from the tabs on note 2, made twice as big with the wheel.
        w._current_note_num = 2;
        w.tabs->setCurrentIndex(w._tabs_idx.value('t'));
        QCoreApplication::processEvents();
        const QList<QAbstractButton *> terrain = w.icon_tabs->tiles('t');
        QVERIFY(!terrain.isEmpty());
        terrain.first()->click();
        QCOMPARE(w.database_traccia.at(200).noteView().icone.value_or(QList<IconRecord>()).size(), 1);
        w._ensure_note_visible(2, true);
        VectorCanvas *c2 = w.sheet->canvas(2);
        QTRY_VERIFY(c2->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT((c2->repaint(), c2->hits().icon_rects.size() == 1), 10000);
        QTest::mouseClick(c2, Qt::LeftButton, {}, c2->hits().icon_rects.at(0).center());
        c2->repaint();
        const QPointF over = c2->hits().icon_rects.at(0).center();
        QWheelEvent wheel(over, c2->mapToGlobal(over), QPoint(), QPoint(0, 120 * 14), Qt::NoButton, {},
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(c2, &wheel);
        QCOMPARE(w.database_traccia.at(200).noteView().icone->at(0).size, 2 * ICON_SIZE_DEFAULT);
        w.sheet->on_blank_canvas_click();
        c2->set_icon_selected(std::nullopt);

        // A tile of the alerts tab dragged onto note 3's tulip: there, on that note.
        w.tabs->setCurrentIndex(w._tabs_idx.value('a'));
        QCoreApplication::processEvents();
        const QList<QAbstractButton *> alerts = w.icon_tabs->tiles('a');
        QVERIFY(!alerts.isEmpty());
        const std::optional<IconTile> payload = w.icon_tabs->tile_payload(alerts.first());
        QVERIFY(payload && QFileInfo::exists(payload->file));
        std::unique_ptr<QMimeData> mime(icon_tile_mime(*payload));
        const QPoint at(c3->width() - 40, 40);
        QDragEnterEvent enter(at, Qt::CopyAction, mime.get(), Qt::LeftButton, {});
        QApplication::sendEvent(c3, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(at), Qt::CopyAction, mime.get(), Qt::LeftButton, {});
        QApplication::sendEvent(c3, &drop);
        const QList<IconRecord> dropped = w.database_traccia.at(400).noteView().icone.value_or(QList<IconRecord>());
        QCOMPARE(dropped.size(), 1);
        QCOMPARE(dropped[0].file, payload->file);
        c3->set_icon_selected(std::nullopt);

        // The map, close enough for the labels: every note numbered, with no request out.
        QVERIFY(m_f.showPoint(300, 15));
        QVERIFY2(labelsAre({1, 2, 3, 4}), qPrintable(shown()));

        w._ensure_note_visible(2, true);
        QTest::qWait(300);
        QCoreApplication::processEvents();
        const QImage shot = w.grab().toImage();
        QVERIFY(shot.save(QDir(screenshotDir()).filePath(QStringLiteral("editor_tulip_dense.png"))));
        QVERIFY(c2->render_image().save(QDir(screenshotDir()).filePath(QStringLiteral("editor_tulip_note2.png"))));
        QVERIFY(c3->render_image().save(QDir(screenshotDir()).filePath(QStringLiteral("editor_tulip_note3.png"))));

        // A new note on the first leg renumbers the ones after it, on the map too; undo
        // gives the numbers back.
        const int pick = test::loneliestPoint(w.database_traccia, {90, 100, 110});
        QVERIFY(m_f.clickPoint(pick));
        QVERIFY(QTest::qWaitFor([&] { return m_f.mapSelection() == std::optional<int>(pick); }, 10000));
        w.act_aggiungi_waypoint->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(count_notes(w.database_traccia), 5, 10000);
        QVERIFY(m_f.showPoint(300, 15));
        QVERIFY2(labelsAre({1, 2, 3, 4, 5}), qPrintable(shown()));
        w.act_undo->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(count_notes(w.database_traccia), 4, 10000);
        QVERIFY(m_f.showPoint(300, 15));
        QVERIFY2(labelsAre({1, 2, 3, 4}), qPrintable(shown()));
        // Below zoom 12 the dots carry no numbers.
        QVERIFY(m_f.showPoint(300, 11));
        QVERIFY(labelsAre({}));

        // The command bar puts note 3's arrows back on the track.
        w._current_note_num = 3;
        QToolButton *reset = w.command_bar->buttons().value(QStringLiteral("reset_arrows_push_button"));
        QVERIFY(reset && !reset->icon().isNull());
        QTest::mouseClick(reset, Qt::LeftButton);
        QVERIFY(!w.database_traccia.at(400).noteView().freccia_out);
        QVERIFY(!c3->state().arrow_out);
        // One step to undo, named for the arrows; the tulip shows the turned arrow again.
        QCOMPARE(w.edit_history->stack().undoText(), QStringLiteral("undo.arrows"));
        w.act_undo->trigger();
        QTRY_COMPARE(w.database_traccia.at(400).noteView().freccia_out, std::optional<double>(315.0));
        QTRY_COMPARE(w.sheet->canvas(3)->state().arrow_out, std::optional<double>(315.0));
        w.act_redo->trigger();
        QTRY_VERIFY(!w.database_traccia.at(400).noteView().freccia_out);

        // Del with note 2's icon selected removes the icon only: no question, no point gone.
        const int points = int(w.database_traccia.size());
        const int asked = int(m_f.dialogs.shown.size());
        // The edits above refreshed the sheet: note 2's canvas now may be another widget, and it
        // must be in view before the pointer can reach it.
        QVERIFY(!w.database_traccia.at(200).noteView().icone.value_or(QList<IconRecord>()).isEmpty());
        w.sheet->_ensure_note_visible(2, false);
        QTRY_VERIFY_WITH_TIMEOUT((c2 = w.sheet->canvas(2)) && c2->isVisible() &&
                                     (c2->repaint(), !c2->hits().icon_rects.isEmpty()),
                                 30000);
        QTest::mouseClick(c2, Qt::LeftButton, {}, c2->hits().icon_rects.at(0).center());
        QTRY_VERIFY(c2->hasFocus());
        QTRY_COMPARE(c2->icon_selected_idx(), std::optional<int>(0));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
        QTRY_VERIFY(w.database_traccia.at(200).noteView().icone.value_or(QList<IconRecord>()).isEmpty());
        QCOMPARE(int(w.database_traccia.size()), points);
        QCOMPARE(int(m_f.dialogs.shown.size()), asked);

        // Labels asked nothing of the network: no glyph request ever left.
        for (const QString &u : test::MapFixture::interceptor().remote())
            QVERIFY2(!u.contains(QLatin1String("font")) && !u.contains(QLatin1String(".pbf")), qPrintable(u));
    }
};

VEXA_GUI_TEST_MAIN(TestEditorTulip)
#include "test_editor_tulip.moc"
