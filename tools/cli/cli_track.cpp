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
    nlohmann::ordered_json out;
    out["source"] = source.toStdString();
    out["points"] = track.size();
    out["waypoints"] = gpxWaypoints;
    nlohmann::ordered_json notes = nlohmann::ordered_json::array();
    for (const WaypointMetrics &m : compute_waypoint_metrics(track)) {
        nlohmann::ordered_json n;
        n["idx"] = m.idx;
        n["num"] = m.num;
        n["km_prog"] = m.km_prog;
        n["km_parz"] = m.km_parz;
        notes.push_back(std::move(n));
    }
    out["notes"] = std::move(notes);
    out["km_totali"] = total_km(track);
    out["status"] = status.toStdString();
    printOut(QByteArray::fromStdString(out.dump(2)) + '\n');
}

} // namespace vexa::cli
