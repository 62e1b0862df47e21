#include "cli_track.h"

#include "cli_common.h"

#include "track/statustext.h"
#include "track/trackmath.h"
#include "track/trackthinning.h"

#include <nlohmann/json.hpp>

namespace vexa::cli {

std::optional<LoadedTrack> loadTrack(const QString &path, bool thin, bool skipOverlapping)
{
    LoadedTrack out;
    GpxImportOptions options;
    options.skipOverlapping = skipOverlapping;
    out.import = import_gpx_file(path, options);
    GpxImportResult &r = out.import;
    if (!r.ok) {
        reportFailure(r.failure.title, r.failure.text);
        return std::nullopt;
    }
    out.status = action_status_text(r.sourceName, r.points(), r.statusAction);
    if (thin) {
        // A fresh import: not an opened roadbook, no unsaved changes.
        const ThinningResult th =
            riduci_punti_rdp(r.track, SOGLIA_RDP_DEFAULT_M, {false, false, r.sourceName});
        if (th.outcome == ThinningResult::Outcome::Reduced)
            out.status = action_status_text(r.sourceName, r.points(), th.statusAction);
        else if (th.outcome == ThinningResult::Outcome::NothingToReduce)
            out.status = th.statusPlain;
        r.notes = th.changed() ? th.notes : r.notes;
    }
    return out;
}

void printTrackInfo(const QString &source, const Track &track, int gpxWaypoints, const QString &status)
{
    // Written as nlohmann's two-space dump of the whole object would be, but the notes a few
    // at a time: a tree and a text of a million notes would cost many times the track.
    nlohmann::ordered_json out;
    out["source"] = source.toStdString();
    out["points"] = track.size();
    out["waypoints"] = gpxWaypoints;
    out["notes"] = nullptr; // the place of the list
    out["km_totali"] = total_km(track);
    out["status"] = status.toStdString();
    const std::string frame = out.dump(2);
    const std::string place = "\n  \"notes\": null";
    const std::size_t at = frame.find(place);
    const QList<WaypointMetrics> metrics = compute_waypoint_metrics(track);
    std::string chunk = frame.substr(0, at + place.size() - 4);
    if (metrics.empty()) chunk += "[]";
    for (qsizetype i = 0; i < metrics.size(); ++i) {
        const WaypointMetrics &m = metrics[i];
        nlohmann::ordered_json n;
        n["idx"] = m.idx;
        n["num"] = m.num;
        n["km_prog"] = m.km_prog;
        n["km_parz"] = m.km_parz;
        chunk += i == 0 ? "[\n    " : ",\n    ";
        for (const char c : n.dump(2)) {
            chunk += c;
            if (c == '\n') chunk += "    ";
        }
        if (i + 1 == metrics.size()) chunk += "\n  ]";
        if (chunk.size() >= (1u << 20)) {
            printOut(QByteArray::fromStdString(chunk));
            chunk.clear();
        }
    }
    chunk += frame.substr(at + place.size());
    printOut(QByteArray::fromStdString(chunk) + '\n');
}

} // namespace vexa::cli
