/*
 * Writes a track and its voice-note records as JSON text in two shapes: an array with one object
 * per point, and an object whose positions are Base64 columns and whose point list leaves out
 * plain points. Both append to one std::string through the same property writer, so a point's note
 * fields read alike in either. The closing Latin-1 conversion relies on that text being ASCII.
 */
#include "map/trackpayload.h"

#include "map/jsonascii.h"

#include <QByteArray>
#include <QtEndian>

#include <cstring>
#include <string>

namespace vexa {

namespace {

// True for a number other than zero; text or booleans are not note numbers here.
bool isNonZeroNumber(const CompactVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        // NaN is the one value unequal to itself, so d == d drops it; -0.0 equals 0.0 and is
        // dropped as well.
        return d == d && d != 0.0;
    }
    default:
        return false;
    }
}

// Record values read as booleans the way a loose record means them.
bool truthy(const QVariant &v)
{
    // A key missing from the info map arrives here as an invalid variant and so reads as false.
    if (!v.isValid() || v.isNull()) return false;
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool();
    case QMetaType::QString:
        // Any text with a character in it is true, "0" and "false" included, where QVariant's own
        // toBool would say false.
        return !v.toString().isEmpty();
    case QMetaType::QVariantList:
        return !v.toList().isEmpty();
    case QMetaType::QVariantMap:
        return !v.toMap().isEmpty();
    default: {
        bool ok = false;
        const double d = v.toDouble(&ok);
        // What converts to a number is true unless it is zero, so 0.5 is true; toBool decides only
        // where there is no numeric form.
        return ok ? d != 0.0 : v.toBool();
    }
    }
}

// Only a missing key gives the empty string; a key present with a null value is passed on as it
// stands.
void appendTextOrEmpty(std::string &out, const QVariantMap &info, const QString &key)
{
    const auto it = info.constFind(key);
    if (it == info.cend())
        out += "\"\"";
    else
        appendJsonAsciiValue(out, it.value());
}

// The flag belongs to the caller and lives across calls: a second list continues the array with a
// comma, and an empty list adds none.
void appendRecords(std::string &out, const VoiceNoteRecords &records, bool &first)
{
    for (const QVariant &r : records) {
        if (!first) out += ',';
        first = false;
        appendJsonAsciiValue(out, r);
    }
}

// The note properties of one point, as the entries carry them.
void appendPointProperties(std::string &out, const TrackPoint &p)
{
    static const QString kWptTipo = QStringLiteral("wpt_tipo");
    static const QString kAudioStato = QStringLiteral("audio_stato");
    static const QString kHaAudio = QStringLiteral("ha_audio");
    static const QString kAudioId = QStringLiteral("audio_id");
    static const QString kAudioImpl = QStringLiteral("audio_implementato");

    out += isNonZeroNumber(p.waypoint_nota) ? "\"flag\":true" : "\"flag\":false";
    // With no content there is no map to look in. The text is what the lines below would write for
    // an empty map.
    if (!p.content) {
        out += ",\"wpt_tipo\":\"\",\"audio_stato\":\"\",\"ha_audio\":false,\"audio_id\":\"\","
               "\"audio_implementato\":false";
        return;
    }
    const QVariantMap &info = p.content->info;
    out += ",\"wpt_tipo\":";
    appendTextOrEmpty(out, info, kWptTipo);
    out += ",\"audio_stato\":";
    appendTextOrEmpty(out, info, kAudioStato);
    out += truthy(info.value(kHaAudio)) ? ",\"ha_audio\":true" : ",\"ha_audio\":false";
    out += ",\"audio_id\":";
    appendTextOrEmpty(out, info, kAudioId);
    out += truthy(info.value(kAudioImpl)) ? ",\"audio_implementato\":true" : ",\"audio_implementato\":false";
}

// Base64 of the doubles picked from each point, little-endian whatever the machine.
template <typename Pick> void appendBase64Doubles(std::string &out, const Track &track, Pick pick)
{
    // Left uninitialized because the loop fills all of it, 8 bytes per point. Two points make 16
    // bytes, which become 24 Base64 characters.
    QByteArray raw(qsizetype(track.size()) * 8, Qt::Uninitialized);
    char *at = raw.data();
    for (const TrackPoint &p : track) {
        // The pick has to return an 8-byte value to match the step of `at`; a narrower one would
        // leave unwritten bytes between the values.
        qToLittleEndian(pick(p), at);
        at += 8;
    }
    const QByteArray b64 = raw.toBase64();
    out += '"';
    out.append(b64.constData(), size_t(b64.size()));
    out += '"';
}

} // namespace

QString build_track_columns(const Track &track, const VoiceNoteRecords &wpt_audio,
                            const VoiceNoteRecords &wpt_audio_non_collocati)
{
    std::string out;
    // Two doubles are 16 bytes, about 21.3 characters in Base64, hence 22 per point. The point
    // list and the markers may still grow the buffer.
    out.reserve(size_t(track.size()) * 22 + 64);
    out += "{\"lon\":";
    appendBase64Doubles(out, track, [](const TrackPoint &p) { return p.lon_trackpoint; });
    out += ",\"lat\":";
    appendBase64Doubles(out, track, [](const TrackPoint &p) { return p.lat_trackpoint; });
    out += ",\"points\":[";
    bool first = true;
    for (qsizetype i = 0; i < track.size(); ++i) {
        const TrackPoint &p = track.at(i);
        // A point skipped here would have only false and empty properties. The index written is
        // the one in the whole track, so it also finds the point's position in both columns.
        if (!p.content && !isNonZeroNumber(p.waypoint_nota)) continue;
        if (!first) out += ',';
        first = false;
        out += '[';
        out += std::to_string(i);
        out += ",{";
        appendPointProperties(out, p);
        out += "}]";
    }
    out += "],\"markers\":[";
    first = true;
    appendRecords(out, wpt_audio, first);
    appendRecords(out, wpt_audio_non_collocati, first);
    out += "]}";
    return QString::fromLatin1(out.data(), qsizetype(out.size()));
}

QString build_track_payload(const Track &track, const VoiceNoteRecords &wpt_audio,
                            const VoiceNoteRecords &wpt_audio_non_collocati)
{
    std::string out;
    // An estimate per entry that saves most reallocations; longer entries simply grow the string.
    out.reserve(size_t(track.size()) * 160 + 2);
    out += '[';
    bool first = true;
    for (const TrackPoint &p : track) {
        if (!first) out += ',';
        first = false;
        out += "{\"lat\":";
        appendJsonNumber(out, p.lat_trackpoint);
        out += ",\"lon\":";
        appendJsonNumber(out, p.lon_trackpoint);
        out += ',';
        appendPointProperties(out, p);
        out += ",\"in_traccia\":true}";
    }
    // The flag still tells whether a point was written: with an empty track, the first record gets
    // no comma before it.
    appendRecords(out, wpt_audio, first);
    appendRecords(out, wpt_audio_non_collocati, first);
    out += ']';
    return QString::fromLatin1(out.data(), qsizetype(out.size()));
}

} // namespace vexa
