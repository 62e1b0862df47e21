#pragma once

#include "track/boxmessage.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

#include <optional>

class QMediaPlayer;
class QSoundEffect;

namespace vexa {

// Plays a voice note: the recording is taken from its pack, converted to WAV by ffmpeg (an
// argument list, never a shell) and played by the sound-effect player. Keeps the last WAV
// until the next playback and removes it when destroyed (at exit).
class VoicePlayer : public QObject
{
    Q_OBJECT
public:
    // `effect` plays the WAV; `media` is only stopped before each playback. Both belong to
    // the caller. The converter is looked up at each playback, next to the program first, so
    // one installed or removed while the program runs is seen at the next Play.
    VoicePlayer(QSoundEffect *effect, QMediaPlayer *media, const QString &programDir,
                QObject *parent = nullptr);
    ~VoicePlayer() override;

    // The warning to show, or nullopt once playback has started.
    std::optional<BoxMessage> play(const QString &fileAudio, const QString &origineZip);
    void stop();

    // `_audio_temp_path`: the WAV of the last successful conversion; empty before.
    QString tempWavPath() const { return m_tempWav; }
    // The converter the next playback uses; tests may fix it (empty: none) or clear the
    // choice so that it is looked up again.
    void setFfmpeg(const QString &path) { m_ffmpegFixed = path; }
    void lookUpFfmpeg() { m_ffmpegFixed.reset(); }
    QString ffmpeg() const;
    // Whether the system has an audio output to play on; tests set the answer.
    void setOutputProbe(std::function<bool()> probe) { m_hasOutput = std::move(probe); }

private:
    QPointer<QSoundEffect> m_effect;
    QPointer<QMediaPlayer> m_media;
    QString m_programDir;
    std::optional<QString> m_ffmpegFixed;
    QString m_tempWav;
    std::function<bool()> m_hasOutput;
};

} // namespace vexa
