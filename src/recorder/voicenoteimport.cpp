/*
 * Lays a list of voice notes over an open track and sorts them into placed and unplaced waypoint
 * records. The list's bytes come from a ZIP member or a bare file, are parsed, and every note is
 * checked for usable numbers before the notes are sorted. SegmentGrid is then built once from the
 * track, and each note is projected onto the segments near it: a foot within the placement
 * distance gives a placed record, anything else an unplaced one. The track is only read. A failure
 * at any step returns a fresh result, so records gathered up to then are dropped.
 */
#include "recorder/voicenoteimport.h"

#include "common/cappedread.h"
#include "common/catalogue.h"
#include "recorder/voicenotelist.h"
#include "recorder/zipreader.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <vector>

namespace vexa {

namespace {

// One degree of latitude is R_M * DEG, about 111 195 m; the projection and the grid margins share
// these two values, so their distances agree.
constexpr double R_M = 6371000.0;
constexpr double DEG = M_PI / 180.0;
// Limits the names listed in the report box, not the counts in its summary line.
constexpr int REPORT_NAMES = 15;

double round2(double v)
{
    return QString::number(v, 'f', 2).toDouble();
}

QString title()
{
    return t(QStringLiteral("audio_import.title"));
}

VoiceNoteImportResult failed(BoxMessage::Icon icon, const QString &text)
{
    VoiceNoteImportResult r;
    r.failure = {icon, title(), text};
    return r;
}

// The message is set into a translated frame; the detail itself is passed on as it is.
VoiceNoteImportResult generalFailure(const QString &message)
{
    return failed(BoxMessage::Icon::Critical,
                  t(QStringLiteral("audio_import.error"), {{QStringLiteral("err"), message}}));
}

std::optional<double> coordinate(const QVariant &v)
{
    if (v.typeId() == QMetaType::QString) {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        if (ok && std::isfinite(d)) return d;
        return std::nullopt;
    }
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong ||
        v.typeId() == QMetaType::Int) {
        const double d = v.toDouble();
        if (std::isfinite(d)) return d;
    }
    return std::nullopt;
}

// A note with its two sort keys already read, so that the comparator has nothing to parse and
// cannot meet a bad value.
struct Entry
{
    QVariantMap note;
    qint64 numero = 0;
    qint64 start = 0;
};

// Opens with a blank line to set the list off from the text before it. With 20 names the first 15
// are shown.
QString listLines(const QString &key, const QStringList &names)
{
    return QStringLiteral("\n\n") + t(key) + QLatin1Char('\n') +
           names.mid(0, REPORT_NAMES).join(QLatin1Char('\n'));
}

} // namespace

// The note is the origin of the frame, so the foot's distance is simply the length of its vector.
// With A at (-30, 4) and B at (70, 4) metres, d is (100, 0) and len2 is 10000; t is 3000 / 10000 =
// 0.3, the foot is (0, 4) and the distance 4 m.
AudioProjection _proietta_su_segmento(double lat, double lon, const TrackPoint &a, const TrackPoint &b)
{
    // A degree of longitude shrinks with latitude. One cosine, taken at the note, serves both
    // ends, which is accurate for points near the note.
    const double cosLat = std::cos(lat * DEG);
    const auto frame = [&](const TrackPoint &p, double &x, double &y) {
        x = (p.lon_trackpoint - lon) * DEG * cosLat * R_M;
        y = (p.lat_trackpoint - lat) * DEG * R_M;
    };
    double ax, ay, bx, by;
    frame(a, ax, ay);
    frame(b, bx, by);
    const double dx = bx - ax, dy = by - ay;
    const double len2 = dx * dx + dy * dy;
    AudioProjection out;
    // Coincident ends would divide zero by zero; t = 0 makes the foot A itself.
    out.t = len2 <= 0.0 ? 0.0 : -(ax * dx + ay * dy) / len2;
    const double px = ax + out.t * dx, py = ay + out.t * dy;
    out.distanza_m = std::hypot(px, py);
    out.lat = lat + (py / R_M) / DEG;
    // At a pole the longitude scale vanishes and the division would blow up, so the note's own
    // longitude is kept.
    out.lon = std::fabs(cosLat) < 1e-12 ? lon : lon + (px / (R_M * cosLat)) / DEG;
    return out;
}

namespace {

// Every segment first to last; the smallest distance wins, the earlier segment on ties.
std::optional<AudioSegmentHit> nearestSegment(const Track &track, double lat, double lon, int start)
{
    const int n = int(track.size());
    if (n < 2) return std::nullopt;
    // The clamp needs a lower bound no greater than the upper one, which the two-point test above
    // ensures. A start past the last segment is pulled back to that segment.
    start = std::clamp(start, 0, n - 2);
    std::optional<AudioSegmentHit> best;
    for (int i = start; i < n - 1; ++i) {
        const AudioProjection p = _proietta_su_segmento(lat, lon, track[i], track[i + 1]);
        // A foot beyond either end is not pulled back to the end point. On the outer side of a
        // sharp bend both neighbouring segments can therefore be passed over, although the corner
        // point is close.
        if (p.t < 0.0 || p.t > 1.0) continue;
        if (best && !(p.distanza_m < best->distanza_m)) continue;
        best = AudioSegmentHit{i, p.lat, p.lon, p.distanza_m, p.t};
    }
    return best;
}

// The segments that can lie within a distance of a position, for placing many notes on one
// track. A segment repeated with the same two ends (a receiver standing still records one
// position thousands of times) is kept once, under its first index: its copies give the same
// projection and lose the ties. The kept segments go into the cells of a grid that their
// bounds, widened by the distance, touch; a note then tries the segments of its own cell only.
// Within the distance the answer is the full scan's: the foot of a segment that close lies in
// the segment's bounds, within the distance of the note in each direction.
class SegmentGrid
{
public:
    // Builds the index in one pass over the track. Indices are added in ascending order, so each
    // cell lists its segments in track order.
    SegmentGrid(const Track &track, double within_m) : m_track(track)
    {
        const int n = int(track.size());
        // The extra metre keeps rounding from pushing a segment at the very limit out of a note's
        // cell. For 10 m the margin is 11 / 111195, about 0.0000989 degrees.
        const double marginLat = (within_m + 1.0) / (R_M * DEG);
        QSet<SegmentKey> seen;
        for (int i = 0; i + 1 < n; ++i) {
            const TrackPoint &a = track[i], &b = track[i + 1];
            // The key is directed: the way back from B to A is a different key and is kept as
            // well.
            const SegmentKey key{a.lat_trackpoint, a.lon_trackpoint, b.lat_trackpoint, b.lon_trackpoint};
            if (!std::isfinite(key.alat) || !std::isfinite(key.alon) || !std::isfinite(key.blat) ||
                !std::isfinite(key.blon))
                continue; // no position: no foot on it
            if (seen.contains(key)) continue;
            seen.insert(key);
            const double latMin = std::min(key.alat, key.blat) - marginLat;
            const double latMax = std::max(key.alat, key.blat) + marginLat;
            // The latitude farthest from the equator has the smallest cosine and so needs the
            // widest longitude margin. At 60 degrees the cosine is 0.5 and the margin doubles.
            const double extreme = std::max(std::fabs(latMin), std::fabs(latMax));
            if (extreme >= 89.0) {
                m_everywhere.push_back(i); // near a pole a metre spans too many degrees of longitude
                continue;
            }
            const double marginLon = marginLat / std::cos(extreme * DEG);
            const qint64 y0 = cell(latMin), y1 = cell(latMax);
            const qint64 x0 = cell(std::min(key.alon, key.blon) - marginLon);
            const qint64 x1 = cell(std::max(key.alon, key.blon) + marginLon);
            // Bounds covering 8 by 8 cells still go into the grid; 8 by 9 make 72 and go to the
            // common list, which limits the memory one segment can take.
            if ((y1 - y0 + 1) * (x1 - x0 + 1) > MAX_CELLS) {
                m_everywhere.push_back(i); // a long straight line: tried by every note
                continue;
            }
            for (qint64 y = y0; y <= y1; ++y)
                for (qint64 x = x0; x <= x1; ++x)
                    m_cells[qMakePair(y, x)].push_back(i);
        }
    }

    // The nearest segment with an inner foot among those that can lie within the distance;
    // beyond it the answer may be any farther segment, or none.
    std::optional<AudioSegmentHit> nearest(double lat, double lon) const
    {
        std::optional<AudioSegmentHit> best;
        const auto tryAll = [&](const std::vector<int> &segments) {
            for (const int i : segments) {
                const AudioProjection p = _proietta_su_segmento(lat, lon, m_track[i], m_track[i + 1]);
                if (p.t < 0.0 || p.t > 1.0) continue;
                // Unlike the full scan, the indices do not arrive in ascending order, because
                // m_everywhere is tried after the cell. On equal distance the index has to decide:
                // segment 3 from m_everywhere must replace segment 7 from the cell.
                if (best && !(p.distanza_m < best->distanza_m ||
                              (p.distanza_m == best->distanza_m && i < best->segmento_idx)))
                    continue;
                best = AudioSegmentHit{i, p.lat, p.lon, p.distanza_m, p.t};
            }
        };
        // Converting a non-finite value to an integer cell number is undefined, so such a position
        // skips the lookup.
        if (std::isfinite(lat) && std::isfinite(lon)) {
            const auto it = m_cells.constFind(qMakePair(cell(lat), cell(lon)));
            if (it != m_cells.constEnd()) tryAll(*it);
        }
        // Runs even when the note's cell is empty, since these segments are in no cell.
        tryAll(m_everywhere);
        return best;
    }

private:
    static constexpr double CELL_DEG = 0.0005; // about 55 m of latitude
    static constexpr qint64 MAX_CELLS = 64;
    // Ends are compared exactly, without tolerance: a segment that differs in the last bit is kept
    // as another one.
    struct SegmentKey
    {
        double alat, alon, blat, blon;
        bool operator==(const SegmentKey &o) const
        {
            return alat == o.alat && alon == o.alon && blat == o.blat && blon == o.blon;
        }
    };
    // QSet finds this by argument-dependent lookup. It must use the same four members as
    // operator==, or equal segments could hash apart and repeats would stay.
    friend size_t qHash(const SegmentKey &k, size_t seed = 0)
    {
        return qHashMulti(seed, k.alat, k.alon, k.blat, k.blon);
    }
    // Rounding down keeps the cells equally wide across zero: 0.0001 degrees falls in cell 0 and
    // -0.0001 in cell -1.
    static qint64 cell(double deg) { return qint64(std::floor(deg / CELL_DEG)); }

    // A reference, with the stored indices pointing into it: the track must outlive the grid and
    // stay unchanged meanwhile.
    const Track &m_track;
    QHash<QPair<qint64, qint64>, std::vector<int>> m_cells;
    std::vector<int> m_everywhere;
};

} // namespace

// The plain scan with a choice of start. import_voice_notes uses SegmentGrid instead, to avoid
// scanning the whole track for each note.
std::optional<AudioSegmentHit> _trova_segmento_audio(const Track &track, double lat, double lon, int start)
{
    return nearestSegment(track, lat, lon, start);
}

// A QVariantMap sorts its keys, so a record does not carry this order itself. The list is built on
// the first call and the reference stays valid afterwards.
const QStringList &voice_note_record_keys()
{
    static const QStringList keys{QStringLiteral("lat"),
                                  QStringLiteral("lon"),
                                  QStringLiteral("flag"),
                                  QStringLiteral("wpt_tipo"),
                                  QStringLiteral("audio_stato"),
                                  QStringLiteral("audio_id"),
                                  QStringLiteral("in_traccia"),
                                  QStringLiteral("numero"),
                                  QStringLiteral("nome"),
                                  QStringLiteral("lat_originale"),
                                  QStringLiteral("lon_originale"),
                                  QStringLiteral("lat_traccia"),
                                  QStringLiteral("lon_traccia"),
                                  QStringLiteral("distanza_dalla_traccia_m"),
                                  QStringLiteral("precisione_m"),
                                  QStringLiteral("timestamp_inizio"),
                                  QStringLiteral("timestamp_fine"),
                                  QStringLiteral("file_audio"),
                                  QStringLiteral("origine_zip"),
                                  QStringLiteral("stato"),
                                  QStringLiteral("audio_implementato")};
    return keys;
}

VoiceNoteImportResult import_voice_notes(const Track &track, const QString &path)
{
    if (track.isEmpty())
        return failed(BoxMessage::Icon::Warning, t(QStringLiteral("audio_import.open_track_first")));

    QByteArray json;
    // Stays null for a bare list, whose records then name no pack.
    QVariant origin = nullValue();
    // Unset means there is no pack to check recordings against, which differs from a pack without
    // members: a bare list reports nothing missing.
    std::optional<QSet<QString>> memberNames;
    // The extension decides how the file is read, not its content.
    if (path.toLower().endsWith(QLatin1String(".zip"))) {
        ZipReader zip;
        if (!zip.open(path)) {
            if (zip.error() == ZipReader::Error::NotZip)
                return failed(BoxMessage::Icon::Critical, t(QStringLiteral("audio_import.invalid_zip")));
            return generalFailure(zip.errorString());
        }
        int jsonIndex = -1, jsonCount = 0;
        QSet<QString> names;
        for (int i = 0; i < zip.members().size(); ++i) {
            const QString &name = zip.members()[i].name;
            names.insert(name);
            if (is_voice_note_list_name(name)) {
                ++jsonCount;
                jsonIndex = i;
            }
        }
        // jsonIndex holds the last match, so it is unambiguous only when the count is exactly one.
        // This test also keeps -1 from reaching read().
        if (jsonCount != 1)
            return failed(BoxMessage::Icon::Warning, t(QStringLiteral("audio_import.one_json_required")));
        const auto bytes = zip.read(jsonIndex);
        if (!bytes) return generalFailure(zip.errorString());
        json = *bytes;
        // Absolute, so that the record still points to the pack if the working directory changes.
        origin = QFileInfo(path).absoluteFilePath();
        memberNames = std::move(names);
    } else {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) return generalFailure(f.errorString());
        if (f.size() > ZipReader::MAX_MEMBER_BYTES)
            return generalFailure(QStringLiteral("the file is larger than 256 MiB"));
        // A pipe or a character device has no size: it is cut off once it passes the cap.
        CappedRead read = read_capped(f, ZipReader::MAX_MEMBER_BYTES);
        if (read.overCap) return generalFailure(QStringLiteral("the file is larger than 256 MiB"));
        if (read.failed) return generalFailure(f.errorString());
        json = std::move(read.bytes);
    }

    const VoiceNoteList list = parse_voice_note_list(json);
    if (list.status == VoiceNoteList::Status::BadFormat)
        return failed(BoxMessage::Icon::Warning, t(QStringLiteral("audio_import.invalid_json")));
    if (list.status != VoiceNoteList::Status::Ok) return generalFailure(list.error);
    if (list.note.isEmpty())
        return failed(BoxMessage::Icon::Information, t(QStringLiteral("audio_import.no_notes")));

    QList<Entry> entries;
    entries.reserve(list.note.size());
    // The whole list is checked before sorting, so i + 1 in these messages is the note's position
    // in the file. An absent numero or timestamp_inizio reads 0 and passes.
    for (qsizetype i = 0; i < list.note.size(); ++i) {
        const QVariant &v = list.note[i];
        if (v.typeId() != QMetaType::QVariantMap)
            return generalFailure(QStringLiteral("note %1 is not an object").arg(i + 1));
        Entry e;
        e.note = v.toMap();
        const auto numero = whole_number_or_zero(e.note.value(QStringLiteral("numero")));
        if (!numero)
            return generalFailure(QStringLiteral("note %1: numero is not a whole number").arg(i + 1));
        const auto start = whole_number_or_zero(e.note.value(QStringLiteral("timestamp_inizio")));
        if (!start)
            return generalFailure(
                QStringLiteral("note %1: timestamp_inizio is not a whole number").arg(i + 1));
        e.numero = *numero;
        e.start = *start;
        entries.append(std::move(e));
    }
    // Orders by number, then by start: (2, 50), (1, 90), (1, 40) become (1, 40), (1, 90), (2, 50).
    // Being stable, it leaves notes with equal keys in file order.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        return a.numero != b.numero ? a.numero < b.numero : a.start < b.start;
    });

    const SegmentGrid grid(track, AUDIO_PLACEMENT_MAX_M);
    VoiceNoteImportResult r;
    // Gives an absent member the same explicit null as `origin`, where value() would return an
    // invalid variant.
    const auto member = [](const QVariantMap &note, const QString &key) {
        const auto it = note.constFind(key);
        return it == note.constEnd() ? nullValue() : it.value();
    };
    for (const Entry &e : std::as_const(entries)) {
        const auto lat = coordinate(e.note.value(QStringLiteral("latitudine")));
        const auto lon = coordinate(e.note.value(QStringLiteral("longitudine")));
        // One note without a position fails the whole import. The message gives the note's own
        // number, since sorting has changed the positions.
        if (!lat || !lon)
            return generalFailure(
                QStringLiteral("voice note %1 has no usable latitudine/longitudine").arg(e.numero));
        const QVariant fileValue = e.note.value(QStringLiteral("file_audio"));
        const QString file = fileValue.isNull() ? QString() : fileValue.toString().trimmed();
        // Compared exactly with the full member name, including case and folder. The note is
        // imported even when its recording is missing.
        if (memberNames && !file.isEmpty() && !memberNames->contains(file)) r.missing.append(file);

        const QVariant nomeValue = e.note.value(QStringLiteral("nome"));
        const QString nome = nomeValue.isNull() ? QString() : nomeValue.toString();
        QVariantMap rec;
        rec.insert(QStringLiteral("flag"), false);
        rec.insert(QStringLiteral("wpt_tipo"), QStringLiteral("audio"));
        // The id uses the whole numbers, while the timestamps below are stored as the list gave
        // them: a start of 1700.9 ends the id with 1700 but stays 1700.9 in the record.
        rec.insert(QStringLiteral("audio_id"), make_audio_id(e.numero, e.start));
        rec.insert(QStringLiteral("in_traccia"), false);
        rec.insert(QStringLiteral("numero"), e.numero);
        rec.insert(QStringLiteral("nome"), nome);
        rec.insert(QStringLiteral("lat_originale"), *lat);
        rec.insert(QStringLiteral("lon_originale"), *lon);
        rec.insert(QStringLiteral("precisione_m"), member(e.note, QStringLiteral("precisione_m")));
        rec.insert(QStringLiteral("timestamp_inizio"), member(e.note, QStringLiteral("timestamp_inizio")));
        rec.insert(QStringLiteral("timestamp_fine"), member(e.note, QStringLiteral("timestamp_fine")));
        rec.insert(QStringLiteral("file_audio"), file);
        rec.insert(QStringLiteral("origine_zip"), origin);

        // Beyond the placement distance every answer means "not placed", so the search tries
        // only the segments that can come that close.
        const auto hit = grid.nearest(*lat, *lon);
        // The grid may still return a hit beyond the distance, from a shared cell or the common
        // list, so the limit is tested here. Exactly 10 m counts as placed.
        if (!hit || hit->distanza_m > AUDIO_PLACEMENT_MAX_M) {
            rec.insert(QStringLiteral("lat"), *lat);
            rec.insert(QStringLiteral("lon"), *lon);
            rec.insert(QStringLiteral("audio_stato"), QStringLiteral("da_collocare"));
            r.unplaced.append(rec);
            // The raw numero is used because e.numero would show 0 for a note without one. The
            // fallbacks run from name to number to "?".
            r.unplacedNames.append(!nome.isEmpty() ? nome
                                   : e.note.contains(QStringLiteral("numero")) &&
                                           !e.note.value(QStringLiteral("numero")).isNull()
                                       ? e.note.value(QStringLiteral("numero")).toString()
                                       : QStringLiteral("?"));
            continue;
        }
        // A placed note sits at its foot on the track; the recorded position survives in
        // lat_originale and lon_originale.
        rec.insert(QStringLiteral("lat"), hit->lat_proiettata);
        rec.insert(QStringLiteral("lon"), hit->lon_proiettata);
        rec.insert(QStringLiteral("audio_stato"), QStringLiteral("collocata"));
        rec.insert(QStringLiteral("lat_traccia"), hit->lat_proiettata);
        rec.insert(QStringLiteral("lon_traccia"), hit->lon_proiettata);
        // Rounded after the limit test, so 10.004 m is not placed although it would round to 10.
        rec.insert(QStringLiteral("distanza_dalla_traccia_m"), round2(hit->distanza_m));
        rec.insert(QStringLiteral("stato"), QStringLiteral("da_elaborare"));
        r.placed.append(rec);
    }

    // Missing recordings are counted independently of placement: a note can count as both imported
    // and missing.
    QString text =
        t(QStringLiteral("audio_import.summary"), {{QStringLiteral("imported"), int(r.placed.size())},
                                                   {QStringLiteral("unplaced"), int(r.unplaced.size())},
                                                   {QStringLiteral("missing"), int(r.missing.size())}});
    if (!r.unplaced.isEmpty())
        text += listLines(QStringLiteral("audio_import.unplaced_list"), r.unplacedNames);
    if (!r.missing.isEmpty()) text += listLines(QStringLiteral("audio_import.missing_list"), r.missing);
    r.report = {BoxMessage::Icon::Information, title(), text};
    r.status = t(QStringLiteral("audio_import.status"), {{QStringLiteral("n"), int(r.placed.size())}});
    r.ok = true;
    return r;
}

} // namespace vexa
