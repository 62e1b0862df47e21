#include "cli_common.h"
#include "cli_track.h"
#include "commands.h"

#include "track/trackmath.h"

#include <nlohmann/json.hpp>

namespace vexa::cli {

int run_gpx_info(const QStringList &args)
{
    const QString command = QStringLiteral("gpx-info");
    QString error;
    const auto parsed = parseArgs(args, {QStringLiteral("--thin")}, {}, error);
    if (!parsed) return usageError(command, error);
    if (parsed->positionals.size() != 1) return usageError(command, QStringLiteral("expects one GPX file"));
    if (!applyLanguage(*parsed, error)) return usageError(command, error);

    const auto loaded = loadTrack(parsed->positionals.first(), parsed->has(QStringLiteral("--thin")));
    if (!loaded) return EXIT_FAILURE_REPORTED;
    const GpxImportResult &r = loaded->import;

    nlohmann::ordered_json out;
    out["source"] = r.sourceName.toStdString();
    out["points"] = r.points();
    out["waypoints"] = r.gpxWaypoints;
    nlohmann::ordered_json notes = nlohmann::ordered_json::array();
    for (const WaypointMetrics &m : compute_waypoint_metrics(r.track)) {
        nlohmann::ordered_json n;
        n["idx"] = m.idx;
        n["num"] = m.num;
        n["km_prog"] = m.km_prog;
        n["km_parz"] = m.km_parz;
        notes.push_back(std::move(n));
    }
    out["notes"] = std::move(notes);
    out["km_totali"] = total_km(r.track);
    out["status"] = loaded->status.toStdString();
    printOut(QByteArray::fromStdString(out.dump(2)) + '\n');
    return EXIT_OK;
}

} // namespace vexa::cli
