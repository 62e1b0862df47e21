/*
 * Turns a GPX file, or data already read from one, into a track with numbered notes, or into a
 * failure box that says why it was refused. The file entry point reads and hands over to the data
 * entry point, which checks the positions, attaches each waypoint to a track point, sorts by
 * point, settles overlaps and only then builds the track. Files from a recognised creator take a
 * stricter path: attachment stores candidates and a second pass must confirm that the waypoints
 * advance along the track. The waypoint list carries the state between these steps, so their order
 * is fixed.
 */
#include "track/gpximport.h"

#include "common/catalogue.h"
#include "common/namelist.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace vexa {

namespace {

GpxImportResult failed(BoxMessage::Icon icon, const QString &title, const QString &text)
{
    GpxImportResult r;
    r.failure = {icon, title, text};
    return r;
}

GpxImportResult loadError(const QString &message)
{
    return failed(BoxMessage::Icon::Critical, QStringLiteral("Errore caricamento"),
                  QStringLiteral("Impossibile caricare il file:\n") + message);
}

// Goes through decimal text, so the result is the double closest to the two-decimal number:
// 3.14159 becomes "3.14" and then 3.14. Both conversions use the C locale, so a decimal comma in
// the user's settings cannot break the round trip.
double round2(double v)
{
    return QString::number(v, 'f', 2).toDouble();
}

// Nearest-point attachment of every waypoint, in file order. Under the route planner's order
// each waypoint keeps only the candidate the association can take: the lowest-indexed one
// after the previous waypoint's choice, or the start or finish point the description asks
// for. Listing every point within the slack would cost millions of entries when a track
// stands still where its waypoints lie.
} // namespace

// Returns one entry per waypoint, in file order. On the explorer path an entry without a usable
// candidate is still returned, with an empty candidate list, and the association pass turns that
// into a refusal.
QList<ImportedWaypoint> attach_waypoints(const GpxData &data)
{
    const bool explorer = is_explorer_creator(data.creator);
    QList<ImportedWaypoint> list;
    list.reserve(data.waypoints.size());
    if (data.waypoints.isEmpty()) return list;
    const NearestPointIndex index(data.trackPoints);
    const qsizetype count = data.waypoints.size();
    const int lastIndex = static_cast<int>(data.trackPoints.size()) - 1;
    // Starts below the first index so that point 0 still counts as coming after it.
    int previous = -1;
    for (qsizetype k = 0; k < count; ++k) {
        const GpxWaypoint &w = data.waypoints[k];
        ImportedWaypoint e;
        e.lat_wpt = w.lat;
        e.lon_wpt = w.lon;
        e.nome_wpt = w.name;
        e.timestamp_wpt = w.time;
        e.descrizione_wpt = w.desc;
        if (explorer) {
            const QString desc = w.desc.trimmed().toCaseFolded();
            std::optional<PointMatch> usable;
            // The special descriptions count only at the ends of the list: a "partenza" in the
            // middle is matched like an ordinary waypoint.
            if (k == 0 && desc == QLatin1String("partenza"))
                usable = index.candidate_at(w.lat, w.lon, 0, EXPLORER_CANDIDATE_SLACK_M);
            else if (k == count - 1 && desc == QLatin1String("arrivo"))
                usable = index.candidate_at(w.lat, w.lon, lastIndex, EXPLORER_CANDIDATE_SLACK_M);
            else
                usable = index.first_candidate_after(w.lat, w.lon, previous, EXPLORER_CANDIDATE_SLACK_M);
            QList<PointMatch> candidates;
            if (usable) {
                candidates.append(*usable);
                // Moves forward only. A waypoint without a candidate leaves it alone, so if the
                // last choice was 40, the next waypoint is again searched after 40.
                if (usable->index > previous) previous = usable->index;
                e.indice_traccia = usable->index;
                e.distanza_aggancio_m = usable->distance_m;
            }
            e.vexa_passaggi_candidati = std::move(candidates);
        } else {
            // No distance limit is passed here and earlier choices are ignored, so two waypoints
            // may land on the same point; the overlap step of the import deals with that.
            const PointMatch m = index.nearest(w.lat, w.lon);
            e.indice_traccia = m.index;
            e.distanza_aggancio_m = m.distance_m;
        }
        list.append(std::move(e));
    }
    return list;
}

namespace {

// Names of the waypoints that land on a point an earlier one already took.
QStringList collisions(const QList<ImportedWaypoint> &sorted)
{
    // Compares neighbours only, so the list must already be sorted by point. Indices 5, 5, 5, 9
    // report the second and third waypoint; a nameless one is listed by its track index.
    QStringList names;
    for (qsizetype i = 1; i < sorted.size(); ++i) {
        if (sorted[i].indice_traccia == sorted[i - 1].indice_traccia) {
            const ImportedWaypoint &w = sorted[i];
            names.append(w.nome_wpt.isEmpty() ? QString::number(w.indice_traccia) : w.nome_wpt);
        }
    }
    return names;
}

// Keeps the first waypoint of each point (the earliest in the file, the sort being stable) and
// drops the ones the collision list names. Returns how many went.
int dropCollisions(QList<ImportedWaypoint> &sorted)
{
    // Also needs the sorted list, since only adjacent equals are merged: 5, 5, 5, 9 becomes 5, 9
    // and the function returns 2.
    const auto last = std::unique(sorted.begin(), sorted.end(),
                                  [](const ImportedWaypoint &a, const ImportedWaypoint &b) {
                                      return a.indice_traccia == b.indice_traccia;
                                  });
    const int dropped = static_cast<int>(std::distance(last, sorted.end()));
    sorted.erase(last, sorted.end());
    return dropped;
}

// Inserting replaces existing keys, so a second waypoint on the same point would overwrite the
// first. The caller therefore runs this only after overlaps are dropped or refused.
void writeWaypointKeys(TrackPoint &p, const ImportedWaypoint &w)
{
    QVariantMap &info = p.note().info;
    info.insert(QStringLiteral("wpt_tipo"), QStringLiteral("posizione"));
    info.insert(QStringLiteral("wpt_nome"), w.nome_wpt);
    info.insert(QStringLiteral("wpt_lat_originale"), w.lat_wpt);
    info.insert(QStringLiteral("wpt_lon_originale"), w.lon_wpt);
    info.insert(QStringLiteral("wpt_timestamp"), w.timestamp_wpt);
    info.insert(QStringLiteral("wpt_descrizione"), w.descrizione_wpt);
    info.insert(QStringLiteral("audio_file"), nullValue());
    info.insert(QStringLiteral("wpt_distanza_aggancio_m"), round2(w.distanza_aggancio_m));
}

} // namespace

// The whole text must match after trimming and case folding, so a creator with a version number
// appended is not recognised.
bool is_explorer_creator(const QString &creator)
{
    const QString c = creator.trimmed().toCaseFolded();
    return c == QLatin1String("vexa explorer") || c == QLatin1String("vexaexplorer");
}

// Takes for each waypoint the first candidate beyond the previous choice and returns nothing on
// success, or the message for the first waypoint that has none. Entries before the failing one are
// already changed by then. After success the indices strictly increase, so these files cannot
// reach the overlap refusal.
std::optional<QString> associa_passaggi_gpx_explorer(QList<ImportedWaypoint> &waypoints, int lastIndex)
{
    int previous = -1;
    const qsizetype count = waypoints.size();
    for (qsizetype k = 0; k < count; ++k) {
        ImportedWaypoint &w = waypoints[k];
        QList<PointMatch> candidates = w.vexa_passaggi_candidati.value_or(QList<PointMatch>());
        // The candidates are needed only for this choice; the copy above is what gets filtered,
        // and an unset list counts as empty.
        w.vexa_passaggi_candidati.reset();
        const QString desc = w.descrizione_wpt.trimmed().toCaseFolded();

        const auto keepOnly = [&candidates](int index) {
            candidates.erase(std::remove_if(candidates.begin(), candidates.end(),
                                            [index](const PointMatch &m) { return m.index != index; }),
                             candidates.end());
        };
        if (k == 0 && desc == QLatin1String("partenza"))
            keepOnly(0);
        else if (k == count - 1 && desc == QLatin1String("arrivo"))
            keepOnly(lastIndex);

        // The comparison is strict: if the previous waypoint took point 99 and the finish also
        // asks for 99, the import is refused.
        const auto chosen = std::find_if(candidates.cbegin(), candidates.cend(),
                                         [previous](const PointMatch &m) { return m.index > previous; });
        if (chosen == candidates.cend()) {
            const QString who = w.nome_wpt.isEmpty() ? QString::number(k + 1) : w.nome_wpt;
            return QStringLiteral("Non è possibile associare il waypoint ") + who +
                   QStringLiteral(" rispettando l'ordine dei passaggi nel GPX di Vexa Explorer. "
                                  "Verifica che waypoint e traccia appartengano allo stesso percorso.");
        }
        w.indice_traccia = chosen->index;
        w.distanza_aggancio_m = chosen->distance_m;
        previous = chosen->index;
    }
    return std::nullopt;
}

GpxImportResult import_gpx_file(const QString &path, const GpxImportOptions &options)
{
    GpxReader reader;
    if (!reader.readFile(path)) {
        if (reader.error() == GpxReader::Error::Malformed)
            return failed(BoxMessage::Icon::Critical, QStringLiteral("GPX non valido"),
                          QStringLiteral("Errore nella lettura del GPX:\n") + reader.errorString());
        return loadError(reader.errorString());
    }
    // Only the last suffix is removed, so "giro.lago.gpx" gives "giro.lago".
    return import_gpx_data(reader.takeData(), QFileInfo(path).completeBaseName(), options);
}

GpxImportResult import_gpx_data(GpxData data, const QString &sourceName, const GpxImportOptions &options)
{
    const qsizetype n = data.trackPoints.size();
    // Tested before the position errors, so a file with fewer than two points gets this warning
    // even if a bad position was also recorded.
    if (n < 2)
        return failed(BoxMessage::Icon::Warning, QStringLiteral("Traccia non valida"),
                      QStringLiteral("Il GPX non contiene una traccia valida."));
    // Impossible or unreadable positions refuse the file instead of entering the track.
    if (!data.trackPointError.isEmpty()) return loadError(data.trackPointError);
    if (!data.waypointError.isEmpty()) return loadError(data.waypointError);

    const bool explorer = is_explorer_creator(data.creator);
    QList<ImportedWaypoint> waypoints = attach_waypoints(data);
    if (explorer) {
        if (const auto message = associa_passaggi_gpx_explorer(waypoints, static_cast<int>(n - 1)))
            return failed(BoxMessage::Icon::Warning, QStringLiteral("Ordine dei waypoint"), *message);
    }

    std::stable_sort(waypoints.begin(), waypoints.end(),
                     [](const ImportedWaypoint &a, const ImportedWaypoint &b) {
                         return a.indice_traccia < b.indice_traccia;
                     });
    int leftOut = 0;
    if (options.skipOverlapping) leftOut = dropCollisions(waypoints);
    // Empty whenever overlaps were dropped just above, so the refusal below applies only without
    // that option.
    const QStringList colliding = collisions(waypoints);
    if (!colliding.isEmpty()) {
        // A long list stays in the details, so the box fits the screen.
        const ListedNames listed = list_names(colliding);
        GpxImportResult r =
            failed(BoxMessage::Icon::Warning, QStringLiteral("Waypoint sovrapposti"),
                   QStringLiteral("Due o più waypoint sono stati associati allo stesso trackpoint:\n\n") +
                       listed.text + QStringLiteral("\n\nIl caricamento è stato annullato."));
        r.failure.details = listed.details;
        r.overlapping = true;
        return r;
    }

    GpxImportResult r;
    r.ok = true;
    r.sourceName = sourceName;
    // Counts the kept waypoints: 12 in the file with 2 dropped gives 10 here and 2 in leftOut.
    r.gpxWaypoints = static_cast<int>(data.waypoints.size()) - leftOut;
    r.leftOut = leftOut;
    Track &track = r.track;
    track.resize(n);
    for (qsizetype i = 0; i < n; ++i) {
        TrackPoint &p = track[i];
        p.indice = static_cast<int>(i);
        p.lat_trackpoint = data.trackPoints[i].lat;
        p.lon_trackpoint = data.trackPoints[i].lon;
        // The null value marks a point as not yet numbered, which the numbering below tests.
        p.waypoint_nota = nullValue();
    }
    data.trackPoints = GeoPosList(); // release before the notes are written

    // Notes: first point, last point and every attached point, numbered in track order.
    // The waypoints are sorted by index, so one merge walk numbers them.
    int number = 0;
    // Numbers a point once, so marking it again is harmless. With 100 points and waypoints at 0,
    // 40 and 99, the notes are 1, 2 and 3, the same total as with a single waypoint at 40.
    const auto mark = [&](qsizetype i) {
        if (track[i].waypoint_nota.isNull()) track[i].waypoint_nota = ++number;
    };
    mark(0);
    for (const ImportedWaypoint &w : std::as_const(waypoints)) {
        mark(w.indice_traccia);
        writeWaypointKeys(track[w.indice_traccia], w);
    }
    mark(n - 1);
    r.notes = number;

    r.statusAction =
        QStringLiteral("Caricata traccia con ") + QString::number(r.gpxWaypoints) + QStringLiteral(" WPT");
    if (leftOut > 0)
        r.statusAction += QStringLiteral(" — ") +
                          t(QStringLiteral("status.overlapping_left_out"), {{QStringLiteral("n"), leftOut}});
    r.offer.icon = BoxMessage::Icon::Question;
    r.offer.title = t(QStringLiteral("rdp.title"));
    // One waypoint of each overlapping group survives, so the count is zero only when the file had
    // no waypoints.
    r.offer.text =
        r.gpxWaypoints > 0
            ? t(QStringLiteral("rdp.with_waypoints"), {{QStringLiteral("points"), static_cast<int>(n)},
                                                       {QStringLiteral("waypoints"), r.gpxWaypoints}})
            : t(QStringLiteral("rdp.without_waypoints"), {{QStringLiteral("points"), static_cast<int>(n)}});
    return r;
}

} // namespace vexa
