#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <optional>

namespace vexa {

// The format tag a recorder's voice-note list must carry, exactly.
inline const QString VOICE_NOTES_FORMAT = QStringLiteral("Vexa Recorder Audio Notes");

// A member or file name of a voice-note list ("*_audio_notes.json", any case).
bool is_voice_note_list_name(const QString &name);

// A voice-note list read from its JSON text.
struct VoiceNoteList
{
    enum class Status
    {
        Ok,
        Unreadable, // not UTF-8 JSON, top level not an object, `note` not a list: `error`
        BadFormat,  // `formato` missing or not the tag
    };
    Status status = Status::Unreadable;
    QString error;
    QVariantList note; // the notes as read (objects are QVariantMaps); empty when absent
};

VoiceNoteList parse_voice_note_list(const QByteArray &json);

// The whole number a note member holds: a number by its whole part, or a text holding a whole
// number (surrounding blanks allowed). nullopt for anything else; callers treat absent and
// null themselves.
std::optional<qint64> whole_number(const QVariant &value);
// Like whole_number, but absent, null and "" read 0; nullopt only for a value that holds no
// whole number.
std::optional<qint64> whole_number_or_zero(const QVariant &value);

// "audio_" + the number with at least three digits + "_" + the whole part of the start.
QString make_audio_id(qint64 number, qint64 startWhole);

} // namespace vexa
