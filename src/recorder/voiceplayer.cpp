#include "recorder/voiceplayer.h"

#include "recorder/voicerecording.h"

#include "common/catalogue.h"

#include <QFile>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QSoundEffect>
#include <QUrl>

namespace vexa {

VoicePlayer::VoicePlayer(QSoundEffect *effect, QMediaPlayer *media, const QString &programDir,
                         QObject *parent)
    : QObject(parent), m_effect(effect), m_media(media), m_programDir(programDir),
      m_hasOutput([] { return !QMediaDevices::audioOutputs().isEmpty(); })
{
}

QString VoicePlayer::ffmpeg() const
{
    return m_ffmpegFixed ? *m_ffmpegFixed : find_ffmpeg(m_programDir);
}

VoicePlayer::~VoicePlayer()
{
    if (m_effect) {
        m_effect->stop();
        m_effect->setSource(QUrl());
    }
    if (!m_tempWav.isEmpty()) QFile::remove(m_tempWav);
}

std::optional<BoxMessage> VoicePlayer::play(const QString &fileAudio, const QString &origineZip)
{
    if (!fileAudio.trimmed().isEmpty() && !origineZip.trimmed().isEmpty()) {
        if (m_media) m_media->stop();
        // The effect lets go of the old WAV before it is deleted.
        if (m_effect && !m_tempWav.isEmpty()) {
            m_effect->stop();
            m_effect->setSource(QUrl());
        }
    }
    const PreparedRecording r = prepare_voice_recording(fileAudio, origineZip, ffmpeg(), m_tempWav);
    if (r.previousDeleted) m_tempWav.clear();
    if (!r.ok) return r.failure;
    m_tempWav = r.wavPath;
    // Without an output device (no sound server) the player stays silent and tells only
    // stderr: the user hears nothing and needs to know why.
    if (m_hasOutput && !m_hasOutput())
        return BoxMessage{BoxMessage::Icon::Warning, VOICE_NOTE_BOX_TITLE,
                          t(QStringLiteral("audio.no_output"), {{QStringLiteral("file"), fileAudio}}),
                          {}};
    if (m_effect) {
        m_effect->stop();
        m_effect->setSource(QUrl::fromLocalFile(m_tempWav));
        m_effect->play();
    }
    return std::nullopt;
}

void VoicePlayer::stop()
{
    if (m_effect) m_effect->stop();
}

} // namespace vexa
