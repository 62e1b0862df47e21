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
    // the caller. The converter is looked up next to the program first.
    VoicePlayer(QSoundEffect *effect, QMediaPlayer *media, const QString &programDir,
                QObject *parent = nullptr);
    ~VoicePlayer() override;

    // The warning to show, or nullopt once playback has started.
    std::optional<BoxMessage> play(const QString &fileAudio, const QString &origineZip);
    void stop();

    // `_audio_temp_path`: the WAV of the last successful conversion; empty before.
    QString tempWavPath() const { return m_tempWav; }
    // The converter in use; tests point it elsewhere (empty: none).
    void setFfmpeg(const QString &path) { m_ffmpeg = path; }
    QString ffmpeg() const { return m_ffmpeg; }
    // Whether the system has an audio output to play on; tests set the answer.
    void setOutputProbe(std::function<bool()> probe) { m_hasOutput = std::move(probe); }

private:
    QPointer<QSoundEffect> m_effect;
    QPointer<QMediaPlayer> m_media;
    QString m_ffmpeg;
    QString m_tempWav;
    std::function<bool()> m_hasOutput;
};

} // namespace vexa
