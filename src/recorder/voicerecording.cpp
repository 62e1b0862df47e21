/*
 * Turns one voice note inside a ZIP archive into a WAV file on disk. Control runs one way: find
 * the member by base name, read it into memory, delete the previous WAV, write a temporary .m4a,
 * run the converter on it and return the WAV's path. A step that fails returns at once with a
 * filled-in warning box, and once the new WAV exists the failing returns delete it first. The WAV
 * of a successful result stays on disk until its path comes back as `previousWav`.
 */
#include "recorder/voicerecording.h"

#include "recorder/zipreader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace vexa {

namespace {

// A conversion of a voice note takes well under a second; this only stops a hung converter.
constexpr int CONVERSION_TIMEOUT_MS = 120000;

PreparedRecording warning(const QString &text)
{
    PreparedRecording r;
    r.failure = {BoxMessage::Icon::Warning, VOICE_NOTE_BOX_TITLE, text};
    return r;
}

// Leaves `ok` false through warning(). `previousDeleted` must tell which side of the deletion of
// the previous WAV the failure happened on.
PreparedRecording cannotPlay(const QString &message, bool previousDeleted)
{
    PreparedRecording r = warning(QStringLiteral("Impossibile riprodurre l'audio:\n") + message);
    r.previousDeleted = previousDeleted;
    return r;
}

// QTemporaryFile replaces the XXXXXX with a unique part and keeps what follows it, so the suffix
// survives in the real file name.
QString tempTemplate(const char *suffix)
{
    return QDir(QDir::tempPath()).filePath(QStringLiteral("vexa_audio_XXXXXX") + QLatin1String(suffix));
}

} // namespace

QString find_ffmpeg(const QString &programDir)
{
#ifdef Q_OS_WIN
    const QString local = QDir(programDir).filePath(QStringLiteral("ffmpeg.exe"));
    return QFileInfo(local).isFile() ? local : QString();
#else
    const QString local = QDir(programDir).filePath(QStringLiteral("ffmpeg"));
    const QFileInfo info(local);
    if (info.isFile() && info.isExecutable()) return local;
    return QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
#endif
}

// Order matters to ffmpeg: options before -i apply to the input, those after it to the output. The
// -y is needed because the output file already exists, empty, when the converter starts. One
// second of sound takes 16000 samples of 2 bytes, 32000 bytes.
QStringList ffmpeg_arguments(const QString &input, const QString &outputWav)
{
    // The input is read as the recordings' container from a plain file only: a crafted
    // "recording" (a playlist, a concat list) cannot make the converter open other inputs.
    return {QStringLiteral("-y"),
            QStringLiteral("-loglevel"),
            QStringLiteral("error"),
            QStringLiteral("-protocol_whitelist"),
            QStringLiteral("file"),
            QStringLiteral("-f"),
            QStringLiteral("mp4"),
            QStringLiteral("-i"),
            input,
            QStringLiteral("-ac"),
            QStringLiteral("1"),
            QStringLiteral("-ar"),
            QStringLiteral("16000"),
            QStringLiteral("-c:a"),
            QStringLiteral("pcm_s16le"),
            outputWav};
}

PreparedRecording prepare_voice_recording(const QString &fileName, const QString &zipPath,
                                          const QString &ffmpeg, const QString &previousWav)
{
    const QString name = fileName.trimmed();
    const QString source = zipPath.trimmed();
    if (name.isEmpty() || source.isEmpty()) return warning(QStringLiteral("File audio non disponibile."));

    ZipReader zip;
    if (!zip.open(source)) {
        if (zip.error() == ZipReader::Error::NotZip)
            return warning(QStringLiteral("L'archivio ZIP non è valido."));
        return cannotPlay(zip.errorString(), false);
    }
    // Both sides are cut to their base name, so "audio/n1.m4a" finds a member stored as
    // "tappa/n1.m4a". The comparison is case-sensitive.
    const QString wanted = ZipReader::baseName(name);
    int index = -1;
    for (int i = 0; i < zip.members().size(); ++i) {
        const ZipReader::Member &m = zip.members()[i];
        if (!m.isDir() && ZipReader::baseName(m.name) == wanted) {
            index = i;
            break;
        }
    }
    if (index < 0)
        return warning(QStringLiteral("Il file ") + name + QStringLiteral(" non è presente nello ZIP."));
    const auto bytes = zip.read(index);
    if (!bytes) return cannotPlay(zip.errorString(), false);
    zip.close();

    // Comes only after the recording has been read, so a bad archive or a missing member leaves
    // the previous WAV on disk. Returns above this line report `previousDeleted` as false, those
    // below as true.
    if (!previousWav.isEmpty() && QFileInfo::exists(previousWav)) QFile::remove(previousWav);

    // The copy of the recording goes as soon as this returns, however it ends.
    QTemporaryFile m4a(tempTemplate(".m4a"));
    // A short write counts as a failure. The flush empties Qt's buffer, since the converter reads
    // the file by name and would otherwise miss the tail.
    if (!m4a.open() || m4a.write(*bytes) != bytes->size() || !m4a.flush())
        return cannotPlay(m4a.errorString(), true);
    m4a.close();
    QString wavPath;
    {
        // Opening the file only reserves a unique name. With auto-removal off the empty file
        // outlives this scope, and leaving the scope closes it before the converter writes to it.
        QTemporaryFile wav(tempTemplate(".wav"));
        if (!wav.open()) return cannotPlay(wav.errorString(), true);
        wav.setAutoRemove(false);
        wavPath = wav.fileName();
    }
    const auto dropWav = [&wavPath] { QFile::remove(wavPath); };

    if (ffmpeg.isEmpty()) {
        dropWav();
        return cannotPlay(QStringLiteral("ffmpeg.exe non è presente nella cartella di Vexa Editor."), true);
    }

    QProcess process;
    process.setProgram(ffmpeg);
    process.setArguments(ffmpeg_arguments(m4a.fileName(), wavPath));
    // Standard error stays apart from standard output, so that its text alone can be shown in the
    // failure box.
    process.setProcessChannelMode(QProcess::SeparateChannels);
#ifdef Q_OS_WIN
    // Keeps a console window from appearing while the converter runs.
    process.setCreateProcessArgumentsModifier(
        [](QProcess::CreateProcessArguments *args) { args->flags |= CREATE_NO_WINDOW; });
#endif
    process.start();
    if (!process.waitForStarted()) {
        dropWav();
        return cannotPlay(process.errorString(), true);
    }
    if (!process.waitForFinished(CONVERSION_TIMEOUT_MS)) {
        process.kill();
        // Waits for the killed process to end, so that it no longer has the WAV open when the file
        // is deleted.
        process.waitForFinished();
        dropWav();
        return cannotPlay(QStringLiteral("Errore durante la conversione audio."), true);
    }
    const QString errors = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    // Both checks are needed, because the exit code means nothing after a crash. The converter's
    // own words are shown if it wrote some, otherwise a general message.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        dropWav();
        return cannotPlay(errors.isEmpty() ? QStringLiteral("Errore durante la conversione audio.") : errors,
                          true);
    }
    m4a.remove();

    PreparedRecording r;
    r.ok = true;
    r.wavPath = wavPath;
    r.previousDeleted = true;
    return r;
}

} // namespace vexa
