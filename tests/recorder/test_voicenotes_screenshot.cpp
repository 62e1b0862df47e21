// The voice notes as the user sees them: a recorder pack and a voice-note list on the real map
// page, a marker clicked through the view's input, the panel open and playing. The screen is
// saved to build/screenshots/voice_notes.png for a look by eye; the checks catch markers or a
// panel that did not appear.
#include <QApplication>

#include "editorfixture.h"
#include "packfixture.h"
#include "testmain.h"

#include "app/voicenotes.h"
#include "recorder/voicenotepanel.h"
#include "recorder/voiceplayer.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QWebEngineView>
#include <QtTest>

using namespace vexa;
using namespace vexa::test;

namespace {

int countPixels(const QImage &image, const QRect &area, const std::function<bool(const QColor &)> &match)
{
    int n = 0;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += match(image.pixelColor(x, y));
    return n;
}

} // namespace

class TestVoiceNotesScreenshot : public QObject
{
    Q_OBJECT

    EditorFixture m_f;
    QTemporaryDir m_dir;

private Q_SLOTS:
    void markersAndPanel()
    {
        QVERIFY(!m4aRecording().isEmpty());
        const QList<FixtureWpt> wpts{
            {offset(80, 3), "1", {}, {}}, {offset(200, -3), "2", {}, {}}, {offset(320, 2), "3", {}, {}}};
        const QString pack = m_dir.filePath(QStringLiteral("recce.zip"));
        QVERIFY(writeZip(
            pack, {{"recce.gpx", gpxBytes(straightTrack(25), wpts)},
                   {"recce_audio_notes.json",
                    notesJson({note(1, "n1.m4a", offset(80, 3), 10), note(2, "n2.m4a", offset(200, -3), 20),
                               note(3, "n3.m4a", offset(320, 2), 30)})},
                   {"n1.m4a", m4aRecording()},
                   {"n2.m4a", m4aRecording()},
                   {"n3.m4a", m4aRecording()}}));
        const QString voice = m_dir.filePath(QStringLiteral("later.zip"));
        QVERIFY(writeZip(
            voice,
            {{"later_audio_notes.json",
              notesJson({note(11, "v11.m4a", offset(140, 6), 1), note(12, "v12.m4a", offset(260, 8), 2),
                         note(13, "v13.m4a", offset(170, 45), 3), note(14, "v14.m4a", offset(300, -40), 4)})},
             {"v11.m4a", m4aRecording()},
             {"v12.m4a", m4aRecording()}}));

        QString why;
        QVERIFY2(m_f.start(&why), qPrintable(why));
        MainWindow &w = *m_f.w;
        w.importa_da_vexa_recorder(pack);
        QCOMPARE(w.database_traccia.size(), 25);
        w.importa_note_audio(voice);
        QCOMPARE(w.wpt_audio.size(), 2);
        QCOMPARE(w.wpt_audio_non_collocati.size(), 2);
        QVERIFY(QTest::qWaitFor(
            [&] {
                return m_f.js(QStringLiteral("window.sourceData('audio-markers').features.length")).toInt() ==
                           4 &&
                       m_f.js(QStringLiteral("window.sourceData('audio-track').features.length")).toInt() ==
                           3;
            },
            10000));

        // The voice waypoint in the middle of the track, clicked on the map: the watch opens the panel.
        int middle = -1;
        for (int i = 0; i < w.database_traccia.size(); ++i)
            if (w.database_traccia[i].noteView().info.value(QStringLiteral("audio_numero")).toInt() == 2)
                middle = i;
        QVERIFY(middle > 0);
        // The hit test reads what was drawn: the view settles on the point before the click.
        QVERIFY(m_f.showPoint(middle));
        QVERIFY(m_f.waitIdle());
        QVERIFY(m_f.clickPoint(middle));
        QTRY_VERIFY_WITH_TIMEOUT(w.voice_notes->panel() && w.voice_notes->panel()->isVisible(), 30000);
        auto *panel = w.voice_notes->panel();
        QCOMPARE(panel->lbl_numero->text(), QStringLiteral("Voice note ?"));
        QCOMPARE(panel->lbl_file->text(), QStringLiteral("File: n2.m4a"));
        const int boxes = int(m_f.dialogs.shown.size());
        // Plays as on a machine with sound, whatever this one has.
        w.voice_notes->player()->setOutputProbe([] { return true; });
        panel->chk_implementato->click(); // the ring turns green
        panel->btn_play->click();
        QCOMPARE(int(m_f.dialogs.shown.size()), boxes);
        QVERIFY(QFileInfo::exists(w._audio_temp_path()));

        QVERIFY(m_f.waitIdle());
        QTest::qWait(300);
        QCoreApplication::processEvents();
        const QRect area = w.frameGeometry().united(panel->frameGeometry());
        const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage().copy(area);
        const QString dir =
            QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../screenshots"));
        QDir().mkpath(dir);
        QVERIFY(shot.save(QDir(dir).filePath(QStringLiteral("voice_notes.png"))));

        const QRect map(w.web->mapToGlobal(QPoint()) - area.topLeft(), w.web->size());
        const int rings = countPixels(shot, map, [](const QColor &c) {
            return c.red() > 220 && c.green() > 110 && c.green() < 170 && c.blue() < 40; // #fb8c00
        });
        const int green = countPixels(shot, map, [](const QColor &c) {
            return c.red() < 100 && c.green() > 130 && c.blue() < 100 && c.green() - c.red() > 60; // #43a047
        });
        const int unplaced = countPixels(shot, map, [](const QColor &c) {
            return c.red() > 110 && c.red() < 170 && c.green() < 60 && c.blue() > 140; // #8e24aa
        });
        QVERIFY2(rings > 60, qPrintable(QString::number(rings)));
        QVERIFY2(green > 30, qPrintable(QString::number(green)));
        QVERIFY2(unplaced > 60, qPrintable(QString::number(unplaced)));
        // The panel is on screen, drawn: its button texts are dark ink on a light face.
        const QRect panelArea(panel->mapToGlobal(QPoint()) - area.topLeft(), panel->size());
        const int ink = countPixels(shot, panelArea, [](const QColor &c) { return c.lightness() < 80; });
        QVERIFY2(ink > 100, qPrintable(QString::number(ink)));

        // The View menu entry hides the four audio layers on the page and ticks the panel's box.
        const QString visibility = QStringLiteral(
            "['audio-points-layer','audio-unplaced-layer','audio-unplaced-label','audio-wpt-icon-layer']"
            ".map(function(id){return map.getLayoutProperty(id,'visibility')||'visible';}).join(',')");
        w.act_mostra_audio->trigger();
        QVERIFY(panel->chk_nascondi_audio->isChecked());
        QTRY_COMPARE(m_f.js(visibility).toString(), QStringLiteral("none,none,none,none"));
        panel->chk_nascondi_audio->click();
        QVERIFY(w.act_mostra_audio->isChecked());
        QTRY_COMPARE(m_f.js(visibility).toString(), QStringLiteral("visible,visible,visible,visible"));
    }
};

VEXA_GUI_TEST_MAIN(TestVoiceNotesScreenshot)
#include "test_voicenotes_screenshot.moc"
