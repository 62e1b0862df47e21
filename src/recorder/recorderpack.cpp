/*
 * Turns a recorder ZIP into a numbered track with voice notes on it. The GPX and the note list are
 * read and checked first; then each GPX waypoint is tied to its nearest track point and filled
 * from the note with its number. A failed check returns a separate result made for the message, so
 * a half-built track never leaves the function. Numbering comes last, because it needs every note
 * point to be marked. The recordings themselves are not read: only their names are compared with
 * the archive's members.
 */
#include "recorder/recorderpack.h"

#include "common/catalogue.h"
#include "common/namelist.h"
#include "recorder/voicenotelist.h"
#include "recorder/zipreader.h"
#include "track/gpxreader.h"
#include "track/nearestpointindex.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>

namespace vexa {

namespace {

const QString TITLE = QStringLiteral("Importa da Vexa Recorder");

RecorderImportResult failed(const QString &text, const QString &title = TITLE)
{
    RecorderImportResult r;
    r.failure = {BoxMessage::Icon::Warning, title, text};
    return r;
}

RecorderImportResult generalFailure(const QString &message)
{
    return failed(QStringLiteral("Errore durante l\u2019importazione:\n") + message);
}

// A missing key becomes an explicit null, so the point's info has the same keys whether or not a
// note was found.
QVariant memberOrNull(const QVariantMap &note, const QString &key)
{
    const auto it = note.constFind(key);
    return it == note.constEnd() ? nullValue() : it.value();
}

QString text(const QVariant &v)
{
    return v.isNull() ? QString() : v.toString();
}

} // namespace

RecorderImportResult import_recorder_pack(const QString &path)
{
    ZipReader zip;
    if (!zip.open(path)) {
        if (zip.error() == ZipReader::Error::NotZip)
            return failed(QStringLiteral("Il file selezionato non è un archivio ZIP valido."));
        return generalFailure(zip.errorString());
    }

    // Each index holds the last member of its kind, so it is usable only once the matching count
    // is known to be exactly 1.
    int gpxIndex = -1, jsonIndex = -1, gpxCount = 0, jsonCount = 0;
    QSet<QString> recordings; // base names
    const auto &members = zip.members();
    for (int i = 0; i < members.size(); ++i) {
        const ZipReader::Member &m = members[i];
        // A folder whose name ends in .gpx must not count as a file.
        if (m.isDir()) continue;
        const QString lower = m.name.toLower();
        if (lower.endsWith(QLatin1String(".gpx"))) {
            ++gpxCount;
            gpxIndex = i;
        }
        if (is_voice_note_list_name(m.name)) {
            ++jsonCount;
            jsonIndex = i;
        }
        if (lower.endsWith(QLatin1String(".m4a"))) recordings.insert(ZipReader::baseName(m.name));
    }
    if (gpxCount != 1) return failed(QStringLiteral("Lo ZIP deve contenere un solo file GPX."));
    if (jsonCount != 1)
        return failed(QStringLiteral("Lo ZIP deve contenere un solo file *_audio_notes.json."));

    const auto gpxBytes = zip.read(gpxIndex);
    if (!gpxBytes) return generalFailure(zip.errorString());
    const auto jsonBytes = zip.read(jsonIndex);
    if (!jsonBytes) return generalFailure(zip.errorString());
    // Taken before close(), since `members` may refer to the reader's own list.
    const QString gpxName = members[gpxIndex].name;
    zip.close();

    VoiceNoteList list = parse_voice_note_list(*jsonBytes);
    if (list.status == VoiceNoteList::Status::BadFormat)
        return failed(QStringLiteral("Il JSON delle note vocali non è valido."));
    if (list.status != VoiceNoteList::Status::Ok) return generalFailure(list.error);

    GpxReader reader;
    if (!reader.readBytes(*gpxBytes)) {
        if (reader.error() == GpxReader::Error::Malformed)
            return failed(QStringLiteral("Il GPX contenuto nello ZIP non è valido:\n") +
                          reader.errorString());
        return generalFailure(reader.errorString());
    }
    GpxData data = reader.takeData();
    const qsizetype n = data.trackPoints.size();
    // Start and finish become two separate notes below, so one point is not enough. This also
    // guards first() and last() on the track.
    if (n < 2) return failed(QStringLiteral("Il GPX non contiene una traccia valida."));
    // Unusable coordinates refuse the pack whole rather than leave a half-built track.
    if (!data.trackPointError.isEmpty()) return generalFailure(data.trackPointError);
    if (!data.waypointError.isEmpty()) return generalFailure(data.waypointError);

    // Notes by number; a later note with the same number replaces an earlier one.
    QHash<qint64, QVariantMap> notesByNumber;
    for (const QVariant &v : std::as_const(list.note)) {
        if (v.typeId() != QMetaType::QVariantMap) continue;
        const QVariantMap note = v.toMap();
        // A note whose number is zero or not whole is left out of the table, so no waypoint can
        // pick it up.
        const auto number = whole_number(note.value(QStringLiteral("numero")));
        if (number && *number != 0) notesByNumber.insert(*number, note);
    }

    RecorderImportResult r;
    r.packPath = QFileInfo(path).absoluteFilePath();
    // Only the last extension is dropped: `tour.day1.gpx` gives `tour.day1`.
    r.sourceName = QFileInfo(ZipReader::baseName(gpxName)).completeBaseName();
    Track &track = r.track;
    track.resize(n);
    for (qsizetype i = 0; i < n; ++i) {
        TrackPoint &p = track[i];
        p.indice = int(i);
        p.lat_trackpoint = data.trackPoints[i].lat;
        p.lon_trackpoint = data.trackPoints[i].lon;
        // Null means an ordinary point. Further down, 0 marks a note still waiting for its number,
        // and the final pass replaces it with 1 or more.
        p.waypoint_nota = nullValue();
    }

    if (!data.waypoints.isEmpty()) {
        // Built from the same points, in the same order, as `track`, so a match's index can be
        // used on both.
        const NearestPointIndex index(data.trackPoints);
        QSet<int> taken;
        for (int k = 0; k < data.waypoints.size(); ++k) {
            const GpxWaypoint &w = data.waypoints[k];
            // The name decides which note belongs here, and the position stands in when the name
            // is no number. As third waypoint, "7" takes note 7, while "Bridge" or an empty name
            // takes note 3. Notes are not used up, so a waypoint named "3" and an unnumbered third
            // one would both read note 3.
            const QString name = w.name.isEmpty() ? QString::number(k + 1) : w.name;
            bool numeric = false;
            qint64 voiceNumber = name.toLongLong(&numeric);
            if (!numeric) voiceNumber = k + 1;
            const auto found = notesByNumber.constFind(voiceNumber);
            const bool hasNote = found != notesByNumber.constEnd();
            const QVariantMap note = hasNote ? found.value() : QVariantMap();

            // The note's own file name comes first, then the waypoint's description. Cutting the
            // result to its base name makes it comparable with `recordings`, which holds base
            // names too.
            QString file = hasNote ? text(note.value(QStringLiteral("file_audio"))).trimmed() : QString();
            if (file.isEmpty()) file = w.desc.trimmed();
            file = ZipReader::baseName(file);

            const PointMatch m = index.nearest(w.lat, w.lon);
            // The first waypoint to reach a point keeps it. A later one is only listed by name:
            // its note is not stored, its recording is not looked for and it is not counted.
            if (taken.contains(m.index)) {
                r.collisions.append(name);
                continue;
            }
            // The start time goes into the audio id, so an unusable one refuses the whole pack
            // rather than this waypoint alone. Waypoints dropped as collisions never get this far,
            // so their start times are not checked.
            const auto start = whole_number_or_zero(note.value(QStringLiteral("timestamp_inizio")));
            if (!start)
                return generalFailure(
                    QStringLiteral("voice note %1: timestamp_inizio is not a whole number").arg(voiceNumber));
            taken.insert(m.index);

            TrackPoint &p = track[m.index];
            p.waypoint_nota = 0;
            QVariantMap &info = p.note().info;
            // Stored under both keys below; they must stay equal.
            const QVariant fileValue = file.isEmpty() ? nullValue() : QVariant(file);
            info.insert(QStringLiteral("wpt_tipo"), QStringLiteral("posizione"));
            info.insert(QStringLiteral("ha_audio"), true);
            info.insert(QStringLiteral("audio_id"), make_audio_id(voiceNumber, *start));
            info.insert(QStringLiteral("audio_file"), fileValue);
            info.insert(QStringLiteral("file_audio"), fileValue);
            info.insert(QStringLiteral("origine_zip"), r.packPath);
            info.insert(QStringLiteral("audio_stato"), QStringLiteral("da_elaborare"));
            info.insert(QStringLiteral("audio_numero"), voiceNumber);
            // The test is for the key, not its value: a `nome` that is present but null is kept
            // and the waypoint's name is not used. The original coordinates below follow the same
            // rule.
            info.insert(QStringLiteral("audio_nome"), note.contains(QStringLiteral("nome"))
                                                          ? note.value(QStringLiteral("nome"))
                                                          : QVariant(name));
            info.insert(QStringLiteral("audio_timestamp_gpx"), w.time);
            info.insert(QStringLiteral("audio_timestamp_inizio"),
                        memberOrNull(note, QStringLiteral("timestamp_inizio")));
            info.insert(QStringLiteral("audio_timestamp_fine"),
                        memberOrNull(note, QStringLiteral("timestamp_fine")));
            info.insert(QStringLiteral("audio_precisione_m"),
                        memberOrNull(note, QStringLiteral("precisione_m")));
            info.insert(QStringLiteral("audio_lat_originale"), note.contains(QStringLiteral("latitudine"))
                                                                   ? note.value(QStringLiteral("latitudine"))
                                                                   : QVariant(w.lat));
            info.insert(QStringLiteral("audio_lon_originale"), note.contains(QStringLiteral("longitudine"))
                                                                   ? note.value(QStringLiteral("longitudine"))
                                                                   : QVariant(w.lon));
            // A recording absent from the ZIP does not stop the import: the name stays in the
            // info, the flag is false and the file is listed. With no file name at all the flag is
            // false too, but nothing is listed.
            const bool present = !file.isEmpty() && recordings.contains(file);
            info.insert(QStringLiteral("audio_presente_nello_zip"), present);
            if (!file.isEmpty() && !present) r.missingAudio.append(file);
            ++r.voiceWaypoints;
        }
    }
    // The coordinates are already copied into `track` and the index is gone, so the list can be
    // released; from here on the count comes from `n`.
    data.trackPoints = GeoPosList();

    if (!r.collisions.isEmpty()) {
        // A long list stops at 15 names (the box must fit the screen); the rest is in the details.
        const ListedNames listed = list_names(r.collisions);
        r.collisionBox = {BoxMessage::Icon::Warning, QStringLiteral("Waypoint sovrapposti"),
                          QStringLiteral("Alcuni waypoint vocali sono stati associati allo stesso trackpoint:\n\n") +
                              listed.text};
        r.collisionBox.details = listed.details;
    }

    // Start and finish are always notes; then every note is numbered 1..N in track order.
    if (track.first().waypoint_nota.isNull()) track.first().waypoint_nota = 0;
    if (track.last().waypoint_nota.isNull()) track.last().waypoint_nota = 0;
    int number = 0;
    // With five points and one voice waypoint on index 2, the points at 0, 2 and 4 become notes 1,
    // 2 and 3. Had the waypoint fallen on index 0, there would be just two notes, as start and
    // waypoint share a point.
    for (qsizetype i = 0; i < n; ++i) {
        TrackPoint &p = track[i];
        p.indice = int(i);
        if (p.waypoint_nota.isNull()) continue;
        p.waypoint_nota = ++number;
        // The number is kept both on the point and in its note, so renumbering has to change the
        // two together.
        p.note().waypoint = number;
    }
    r.notes = number;
    r.ok = true;

    // `notes` includes start and finish even when they carry no voice, so it can exceed
    // `waypoints`, which counts only the waypoints that got a point.
    r.summary = {BoxMessage::Icon::Information, t(QStringLiteral("action.import_vexa_recorder")),
                 t(QStringLiteral("recorder_import.summary"),
                   {{QStringLiteral("trackpoints"), int(n)},
                    {QStringLiteral("waypoints"), r.voiceWaypoints},
                    {QStringLiteral("notes"), r.notes},
                    {QStringLiteral("missing_audio"), int(r.missingAudio.size())}})};
    r.offer = {BoxMessage::Icon::Question, t(QStringLiteral("rdp.title")),
               t(QStringLiteral("rdp.with_waypoints"),
                 {{QStringLiteral("points"), int(n)}, {QStringLiteral("waypoints"), r.voiceWaypoints}})};
    return r;
}

} // namespace vexa
