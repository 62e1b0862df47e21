/*
 * Recognises voice-note lists by name, unpacks their JSON into a list of variants and reads whole
 * numbers from members that may hold numbers or text. Parsing checks the syntax, the top level,
 * the format tag and the list in that order and stops at the first mismatch. The notes themselves
 * are not checked here: callers test each one's type and read its numbers with the helpers below.
 */
#include "recorder/voicenotelist.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <cmath>

namespace vexa {

// Tests the ending alone, so a folder in front does not matter: "trip/Day1_AUDIO_NOTES.JSON"
// matches.
bool is_voice_note_list_name(const QString &name)
{
    return name.toLower().endsWith(QLatin1String("_audio_notes.json"));
}

// The status starts as Unreadable, so those exits set just the error text. BadFormat leaves the
// error empty.
VoiceNoteList parse_voice_note_list(const QByteArray &json)
{
    VoiceNoteList out;
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &err);
    if (err.error != QJsonParseError::NoError) {
        out.error = QStringLiteral("JSON: %1 (offset %2)").arg(err.errorString()).arg(err.offset);
        return out;
    }
    if (!doc.isObject()) {
        out.error = QStringLiteral("JSON: the top level is not an object");
        return out;
    }
    const QJsonObject root = doc.object();
    const QJsonValue formato = root.value(QLatin1String("formato"));
    if (!formato.isString() || formato.toString() != VOICE_NOTES_FORMAT) {
        out.status = VoiceNoteList::Status::BadFormat;
        return out;
    }
    const QJsonValue note = root.value(QLatin1String("note"));
    // An absent or null "note" is a valid list with no notes, not an error.
    if (!note.isUndefined() && !note.isNull()) {
        if (!note.isArray()) {
            out.error = QStringLiteral("JSON: \"note\" is not a list");
            return out;
        }
        out.note = note.toArray().toVariantList();
    }
    out.status = VoiceNoteList::Status::Ok;
    return out;
}

std::optional<qint64> whole_number(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return value.toLongLong();
    case QMetaType::Double: {
        // Truncates toward zero: 3.9 gives 3 and -3.9 gives -3.
        const double v = std::trunc(value.toDouble());
        // Outside this range the whole part is no longer an exact 64-bit integer.
        if (!std::isfinite(v) || std::fabs(v) > 9.0e18) return std::nullopt;
        return qint64(v);
    }
    case QMetaType::QString: {
        bool ok = false;
        // Text gets no truncation: " 12 " gives 12, but "3.9" is refused.
        const qint64 v = value.toString().trimmed().toLongLong(&ok);
        if (ok) return v;
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

std::optional<qint64> whole_number_or_zero(const QVariant &value)
{
    if (!value.isValid() || value.isNull()) return 0;
    // Text of blanks alone also counts as empty; whole_number would refuse it.
    if (value.typeId() == QMetaType::QString && value.toString().trimmed().isEmpty()) return 0;
    return whole_number(value);
}

// Number 7 with start 1700 gives "audio_007_1700", -5 gives "audio_-05_1700", and 1234 keeps its
// four digits.
QString make_audio_id(qint64 number, qint64 startWhole)
{
    // Zero-padded to three characters, the sign counting as one (as a %03d would).
    // The magnitude in unsigned arithmetic: the most negative number has no positive twin.
    const quint64 magnitude = number < 0 ? quint64(0) - quint64(number) : quint64(number);
    const QString digits = QString::number(magnitude);
    const QString padded = number < 0 ? QLatin1Char('-') + digits.rightJustified(2, QLatin1Char('0'))
                                      : digits.rightJustified(3, QLatin1Char('0'));
    return QStringLiteral("audio_") + padded + QLatin1Char('_') + QString::number(startWhole);
}

} // namespace vexa
