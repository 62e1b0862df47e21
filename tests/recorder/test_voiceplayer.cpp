// The voice-note panel and player in the window: the click watch, the panel's labels and
// boxes, playback of a real recording through ffmpeg, and every failure the user can meet.
#include <QApplication>

#include "fakemappage.h"
#include "packfixture.h"
#include "testmain.h"
#include "windowfixture.h"

#include "app/voicenotes.h"
#include "files/roadbookwriter.h"
#include "recorder/voicenotepanel.h"
#include "recorder/voiceplayer.h"
#include "recorder/voicerecording.h"
#include "sheet/iconlibrary.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSoundEffect>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QtEndian>
#include <QtTest>

using namespace vexa;
using namespace vexa::test;

namespace {

struct WavFormat
{
    int channels = 0;
    int rate = 0;
    int bits = 0;
    int format = 0; // 1: PCM
    qint64 dataBytes = 0;
};

std::optional<WavFormat> readWav(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray b = f.readAll();
    if (b.size() < 44 || !b.startsWith("RIFF") || b.mid(8, 4) != "WAVE") return std::nullopt;
    WavFormat w;
    for (qsizetype at = 12; at + 8 <= b.size();) {
        const QByteArray id = b.mid(at, 4);
        const quint32 len = qFromLittleEndian<quint32>(b.constData() + at + 4);
        if (id == "fmt ") {
            w.format = qFromLittleEndian<quint16>(b.constData() + at + 8);
            w.channels = qFromLittleEndian<quint16>(b.constData() + at + 10);
            w.rate = int(qFromLittleEndian<quint32>(b.constData() + at + 12));
            w.bits = qFromLittleEndian<quint16>(b.constData() + at + 22);
        } else if (id == "data") {
            w.dataBytes = len;
        }
        at += 8 + len + (len & 1);
    }
    return w;
}

QStringList ourTemporaries()
{
    return QDir(QDir::tempPath()).entryList({QStringLiteral("vexa_audio_*")}, QDir::Files);
}

} // namespace

class TestVoicePlayer : public QObject
{
    Q_OBJECT

    WindowFixture m_fx;
    QTemporaryDir m_dir;
    QString m_pack;
    ScriptedDialogs m_d;
    FakeMapPage m_page;
    std::unique_ptr<MainWindow> m_w;

    VoiceNotePanel *panel() const { return m_w->voice_notes->panel(); }
    // The audio_id of the voice waypoint on track point i.
    QString idAt(int i) const
    {
        return m_w->database_traccia[i].noteView().info.value(QStringLiteral("audio_id")).toString();
    }
    void play()
    {
        m_d.clear();
        panel()->btn_play->click();
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_fx.startCase();
        QVERIFY(!m4aRecording().isEmpty());
        const QList<FixtureWpt> wpts{{offset(40, 2), "1", {}, {}},
                                     {offset(100, 2), "2", {}, {}},
                                     {offset(140, 2), "3", "gone.m4a", {}}};
        m_pack = m_dir.filePath(QStringLiteral("drive.zip"));
        QVERIFY(
            writeZip(m_pack, {{"drive.gpx", gpxBytes(straightTrack(10), wpts)},
                              {"drive_audio_notes.json", notesJson({note(1, "rec/r1.m4a", offset(40, 2), 1),
                                                                    note(2, "r2.m4a", offset(100, 2), 2)})},
                              {"audio/r1.m4a", m4aRecording()},
                              {"r2.m4a", QByteArray("not audio at all")}}));
        m_w = std::make_unique<MainWindow>(&m_d, nullptr, m_fx.options());
        // Playback goes on as on a machine with sound, whatever this one has.
        m_w->voice_notes->player()->setOutputProbe([] { return true; });
        m_w->voice_notes->set_map_page(&m_page);
        m_w->importa_da_vexa_recorder(m_pack);
        QCOMPARE(m_w->database_traccia.size(), 10);
        QCOMPARE(idAt(2), QStringLiteral("audio_001_1"));
    }

    // One question on its way at a time; the answer opens the panel on the marker.
    void clickWatch()
    {
        m_w->voice_notes->click_watch()->stop();
        m_page.log.clear();
        m_w->_controlla_click_audio();
        m_w->_controlla_click_audio();
        QCOMPARE(m_page.count(QStringLiteral("run"), QStringLiteral("takeAudioClick")), 1);
        QVERIFY(m_w->voice_notes->poll_busy());
        m_page.answer(QStringLiteral("takeAudioClick"), QStringLiteral("nobody"));
        m_page.deliver();
        QVERIFY(!m_w->voice_notes->poll_busy());
        QVERIFY(!panel()); // no such marker: nothing happens

        m_w->_controlla_click_audio();
        m_page.answer(QStringLiteral("takeAudioClick"), idAt(2));
        m_page.deliver();
        QVERIFY(panel());
        QVERIFY(panel()->isVisible());
        QVERIFY(panel()->windowFlags().testFlag(Qt::Tool));
        QVERIFY(!panel()->isModal());
        QVERIFY(panel()->minimumWidth() >= 300);
        QCOMPARE(panel()->windowTitle(), QStringLiteral("Voice notes panel"));
        QCOMPARE(m_w->voice_notes->shown_id().toString(), idAt(2));
        // A recorder voice waypoint keeps its number in audio_numero: "?".
        QCOMPARE(panel()->lbl_numero->text(), QStringLiteral("Voice note ?"));
        QCOMPARE(panel()->lbl_file->text(), QStringLiteral("File: r1.m4a"));
        QCOMPARE(panel()->btn_play->text(), QStringLiteral("Play"));
        QCOMPARE(panel()->chk_nascondi_audio->text(), QStringLiteral("Hide audio points"));
    }

    // Play converts the pack's recording to a 16 kHz mono PCM WAV and hands it to the player;
    // a second Play deletes the first WAV; nothing else is left in the temporary folder.
    void playsRecording()
    {
        m_w->mostra_pannello_audio(idAt(2));
        const QStringList before = ourTemporaries();
        play();
        QVERIFY2(m_d.shown.isEmpty(), m_d.shown.isEmpty() ? "" : qPrintable(m_d.last().text));
        const QString first = m_w->_audio_temp_path();
        QVERIFY(QFileInfo::exists(first));
        QVERIFY(QFileInfo(first).fileName().startsWith(QStringLiteral("vexa_audio_")));
        QVERIFY(first.endsWith(QStringLiteral(".wav")));
        const auto wav = readWav(first);
        QVERIFY(wav);
        QCOMPARE(wav->format, 1);
        QCOMPARE(wav->channels, 1);
        QCOMPARE(wav->rate, 16000);
        QCOMPARE(wav->bits, 16);
        QVERIFY2(wav->dataBytes > 16000 * 2 * 9 / 10,
                 qPrintable(QString::number(wav->dataBytes))); // ~1 s tone
        QCOMPARE(m_w->voice_notes->effect()->source(), QUrl::fromLocalFile(first));
        QTRY_VERIFY_WITH_TIMEOUT(m_w->voice_notes->effect()->status() != QSoundEffect::Loading, 30000);
        // The player decoded the WAV (the machine may have no audio device to hear it on).
        QCOMPARE(m_w->voice_notes->effect()->status(), QSoundEffect::Ready);

        play();
        QVERIFY(m_d.shown.isEmpty());
        const QString second = m_w->_audio_temp_path();
        QVERIFY(second != first);
        QVERIFY(!QFileInfo::exists(first));
        QVERIFY(QFileInfo::exists(second));
        QStringList now = ourTemporaries();
        now.removeAll(QFileInfo(second).fileName());
        QCOMPARE(now, before);
        panel()->btn_stop->click();
        QVERIFY(!m_w->voice_notes->effect()->isPlaying());
    }

    // The "implemented" state lives on the marker: it survives showing another marker, goes
    // to the map and does not mark the roadbook modified.
    void implementedState()
    {
        m_w->mostra_pannello_audio(idAt(2));
        QVERIFY(!panel()->chk_implementato->isChecked());
        panel()->chk_implementato->click();
        QCOMPARE(m_w->database_traccia[2].noteView().info.value("audio_implementato").toBool(), true);
        m_w->mostra_pannello_audio(idAt(5));
        QVERIFY(!panel()->chk_implementato->isChecked());
        m_w->mostra_pannello_audio(idAt(2));
        QVERIFY(panel()->chk_implementato->isChecked());
        QVERIFY(!m_w->file_modificato_flag);
        // Nor is it an edit to undo.
        QVERIFY(!m_w->edit_history->recordNoteEdit());
        QCOMPARE(m_w->edit_history->stack().count(), 0);
        // Nor is it saved with the roadbook.
        const QString doc = m_dir.filePath(QStringLiteral("saved.json"));
        QVERIFY(save_roadbook_file(doc, m_w->database_traccia, {QStringLiteral("t"), {}}, IconLibrary()).ok);
        QFile f(doc);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(!f.readAll().contains("audio_implementato"));
    }

    void visibility()
    {
        m_page.log.clear();
        m_w->act_mostra_audio->trigger(); // unticked: hide
        QVERIFY(!m_w->act_mostra_audio->isChecked());
        QVERIFY(panel()->chk_nascondi_audio->isChecked());
        QCOMPARE(m_page.count(QStringLiteral("call"), QStringLiteral("setAudioVisible")), 1);
        QCOMPARE(m_page.log.last().args, QJsonArray{false});
        panel()->chk_nascondi_audio->click(); // unticked: show
        QVERIFY(m_w->act_mostra_audio->isChecked());
        QCOMPARE(m_page.log.last().args, QJsonArray{true});
    }

    void failures()
    {
        // Not in the pack.
        m_w->mostra_pannello_audio(idAt(7));
        play();
        QCOMPARE(m_d.last().title, QStringLiteral("Nota vocale"));
        QCOMPARE(m_d.last().text, QStringLiteral("Il file gone.m4a non è presente nello ZIP."));

        // FFmpeg refuses what is not audio: its own error text; the previous WAV is gone.
        m_w->mostra_pannello_audio(idAt(2));
        play();
        const QString wav = m_w->_audio_temp_path();
        QVERIFY(QFileInfo::exists(wav));
        const QStringList before = ourTemporaries();
        m_w->mostra_pannello_audio(idAt(5));
        play();
        QVERIFY(m_d.last().text.startsWith(QStringLiteral("Impossibile riprodurre l'audio:\n")));
        QVERIFY(m_d.last().text.size() > 40);
        QVERIFY(!QFileInfo::exists(wav));
        QVERIFY(m_w->_audio_temp_path().isEmpty());
        QCOMPARE(ourTemporaries().size(), before.size() - 1);

        // No converter.
        const QString ffmpeg = m_w->voice_notes->player()->ffmpeg();
        m_w->voice_notes->player()->setFfmpeg(QString());
        m_w->mostra_pannello_audio(idAt(2));
        play();
        QCOMPARE(
            m_d.last().text,
            QStringLiteral(
                "Impossibile riprodurre l'audio:\nffmpeg.exe non è presente nella cartella di Vexa Editor."));
        m_w->voice_notes->player()->setFfmpeg(ffmpeg);

        // The pack moved away after the import: the system's reason.
        const QString moved = m_pack + QStringLiteral(".moved");
        QVERIFY(QFile::rename(m_pack, moved));
        play();
        QFile probe(m_pack);
        QVERIFY(!probe.open(QIODevice::ReadOnly));
        QCOMPARE(m_d.last().text, QStringLiteral("Impossibile riprodurre l'audio:\n") + probe.errorString());
        QVERIFY(QFile::rename(moved, m_pack));

        // A source that is not a ZIP.
        const QString text = m_dir.filePath(QStringLiteral("text.zip"));
        QFile t(text);
        QVERIFY(t.open(QIODevice::WriteOnly));
        t.write("plain text");
        t.close();
        m_w->wpt_audio = {QVariantMap{
            {"audio_id", "audio_050_0"}, {"numero", 50}, {"file_audio", "a.m4a"}, {"origine_zip", text}}};
        m_w->mostra_pannello_audio(QStringLiteral("audio_050_0"));
        QCOMPARE(panel()->lbl_numero->text(), QStringLiteral("Voice note 50"));
        play();
        QCOMPARE(m_d.last().text, QStringLiteral("L'archivio ZIP non è valido."));
    }

    // A voice note from a bare JSON file shows its number and name and cannot be played.
    void bareJsonNote()
    {
        const QString json = m_dir.filePath(QStringLiteral("bare_audio_notes.json"));
        QFile f(json);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(notesJson({note(8, "r8.m4a", offset(60, 1), 4)}));
        f.close();
        m_w->importa_note_audio(json);
        QCOMPARE(m_w->wpt_audio.size(), 1);
        m_w->mostra_pannello_audio(QStringLiteral("audio_008_4"));
        QCOMPARE(panel()->lbl_numero->text(), QStringLiteral("Voice note 8"));
        QCOMPARE(panel()->lbl_file->text(), QStringLiteral("File: r8.m4a"));
        play();
        QCOMPARE(m_d.last().text, QStringLiteral("File audio non disponibile."));
        // The language change re-sets the shown marker's labels.
        m_w->set_language(QStringLiteral("it"));
        QCOMPARE(panel()->lbl_numero->text(), QStringLiteral("Nota vocale 8"));
        QCOMPARE(panel()->btn_play->text(), QStringLiteral("Riproduci"));
        m_w->set_language(QStringLiteral("en"));
    }

    void converterLookup()
    {
        QTemporaryDir dir;
        QCOMPARE(find_ffmpeg(dir.path()), QStandardPaths::findExecutable(QStringLiteral("ffmpeg")));
        const QString local = dir.filePath(QStringLiteral("ffmpeg"));
        QFile f(local);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\nexit 1\n");
        f.close();
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
        QCOMPARE(find_ffmpeg(dir.path()), local);
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", "");
        QCOMPARE(find_ffmpeg(m_dir.path()), QString());
        qputenv("PATH", path);
    }

    // Without an audio output (no sound server) the note is converted and nothing is heard:
    // a box names the problem instead of a line on stderr.
    void noAudioOutput()
    {
        m_w->mostra_pannello_audio(idAt(2));
        m_w->voice_notes->player()->setOutputProbe([] { return false; });
        play();
        m_w->voice_notes->player()->setOutputProbe([] { return true; });
        QCOMPARE(m_d.shown.size(), 1);
        QCOMPARE(m_d.last().icon, QMessageBox::Warning);
        QCOMPARE(m_d.last().title, QStringLiteral("Nota vocale"));
        QVERIFY2(m_d.last().text.startsWith(QStringLiteral("No audio output is available: the note ")),
                 qPrintable(m_d.last().text));
        QVERIFY(m_d.last().text.contains(QStringLiteral("sound server")));
        QVERIFY(QFileInfo::exists(m_w->_audio_temp_path()));
    }

    // Another track replaces the one whose marker the panel shows: the panel closes, and so it
    // does for a new roadbook.
    void panelAfterNewLoad()
    {
        const QString gpx = m_dir.filePath(QStringLiteral("other.gpx"));
        QFile f(gpx);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(gpxBytes(straightTrack(6)));
        f.close();

        m_w->mostra_pannello_audio(idAt(2));
        QVERIFY(panel()->isVisible());
        m_d.clear();
        if (m_w->file_modificato_flag) m_d.answerButton(QMessageBox::No);
        m_d.answerButton(QMessageBox::No); // no thinning
        m_w->carica_gpx_path(gpx);
        QCOMPARE(m_w->database_traccia.size(), 6);
        QVERIFY(!panel() || !panel()->isVisible());
        QVERIFY(m_w->voice_notes->shown_id().isNull());

        m_w->importa_da_vexa_recorder(m_pack);
        QCOMPARE(m_w->database_traccia.size(), 10);
        m_w->mostra_pannello_audio(idAt(2));
        QVERIFY(panel()->isVisible());
        m_w->file_modificato_flag = false;
        m_w->nuovo_roadbook();
        QVERIFY(!panel()->isVisible());
        QVERIFY(m_w->voice_notes->shown_id().isNull());

        // Back to the pack for the cases after.
        m_w->importa_da_vexa_recorder(m_pack);
        QCOMPARE(idAt(2), QStringLiteral("audio_001_1"));
    }

    // The converter is looked up at each Play: one installed after the "not present" message
    // is used at the next Play, and one removed again gives that message, not a start error.
    // It is told the input's container and may open plain files only.
    void converterLookedUpAtEachPlay()
    {
        QTemporaryDir program;
        QVERIFY(QDir().mkpath(program.filePath(QStringLiteral("empty"))));
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", program.filePath(QStringLiteral("empty")).toLocal8Bit());
        VoicePlayer player(nullptr, nullptr, program.path());
        const QString missing =
            QStringLiteral("Impossibile riprodurre l'audio:\nffmpeg.exe non è presente nella cartella di Vexa Editor.");
        auto failure = player.play(QStringLiteral("r1.m4a"), m_pack);
        QVERIFY(failure);
        QCOMPARE(failure->text, missing);

        const QString fake = program.filePath(QStringLiteral("ffmpeg"));
        QFile f(fake);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args\"\necho refused >&2\nexit 1\n");
        f.close();
        QVERIFY(f.setPermissions(f.permissions() | QFileDevice::ExeOwner));
        failure = player.play(QStringLiteral("r1.m4a"), m_pack);
        QVERIFY(failure);
        QVERIFY2(failure->text != missing, qPrintable(failure->text));
        QFile args(fake + QStringLiteral(".args"));
        QVERIFY(args.open(QIODevice::ReadOnly));
        const QStringList given = QString::fromUtf8(args.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        const qsizetype input = given.indexOf(QStringLiteral("-i"));
        QVERIFY2(input > 0, qPrintable(given.join(' ')));
        QCOMPARE(given.mid(0, input + 1),
                 (QStringList{"-y", "-loglevel", "error", "-protocol_whitelist", "file", "-f", "mp4", "-i"}));
        QCOMPARE(given.mid(input + 2, 6), (QStringList{"-ac", "1", "-ar", "16000", "-c:a", "pcm_s16le"}));

        QVERIFY(QFile::remove(fake));
        failure = player.play(QStringLiteral("r1.m4a"), m_pack);
        QVERIFY(failure);
        QCOMPARE(failure->text, missing);
        qputenv("PATH", path);
        QCOMPARE(ourTemporaries().filter(QStringLiteral(".m4a")), QStringList());
    }

    // The last WAV goes with the program.
    void cleanupTestCase()
    {
        m_w->mostra_pannello_audio(idAt(2));
        play();
        const QString wav = m_w->_audio_temp_path();
        QVERIFY(QFileInfo::exists(wav));
        m_w.reset();
        QVERIFY(!QFileInfo::exists(wav));
    }
};

VEXA_GUI_TEST_MAIN(TestVoicePlayer)
#include "test_voiceplayer.moc"
