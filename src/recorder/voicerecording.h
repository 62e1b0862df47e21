#pragma once

#include "track/boxmessage.h"

#include <QString>
#include <QStringList>

namespace vexa {

// Title of every playback failure box.
inline const QString VOICE_NOTE_BOX_TITLE = QStringLiteral("Nota vocale");

// The converter executable: on Windows `ffmpeg.exe` in the program's folder; elsewhere
// `ffmpeg` in the program's folder, else the one on the PATH. Empty when there is none.
QString find_ffmpeg(const QString &programDir);

// The conversion's arguments: the input read as MP4/M4A from a plain file only; mono,
// 16000 Hz, signed 16-bit little-endian PCM, output overwritten, only errors logged.
QStringList ffmpeg_arguments(const QString &input, const QString &outputWav);

// A recording made ready for playback: its WAV, or the warning to show.
struct PreparedRecording
{
    bool ok = false;
    BoxMessage failure;
    QString wavPath;              // the new WAV, on success
    bool previousDeleted = false; // the previous WAV is gone (deleted here or never existed)
};

// Takes the recording of base name `fileName` from the ZIP `zipPath` (the first member in
// archive order with that base name), writes it to a temporary "vexa_audio_*.m4a", converts
// it with `ffmpeg` (empty: none found) to a temporary "vexa_audio_*.wav" and deletes the
// .m4a. `previousWav` is deleted before the new files are made. Member names are compared
// only; the temporary names are the program's own. Blocks until the converter has finished.
PreparedRecording prepare_voice_recording(const QString &fileName, const QString &zipPath,
                                          const QString &ffmpeg, const QString &previousWav);

} // namespace vexa
