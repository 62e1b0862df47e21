/*
 * Reports on one GPX file without writing any: the track is loaded, optionally thinned, and its
 * summary printed as JSON on stdout.
 */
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
    const auto parsed = parseArgs(args, {QStringLiteral("--thin"), QStringLiteral("--skip-overlapping")}, {}, error);
    if (!parsed) return usageError(command, error);
    if (parsed->positionals.size() != 1) return usageError(command, QStringLiteral("expects one GPX file"));
    if (!applyLanguage(*parsed, error)) return usageError(command, error);

    // With --skip-overlapping, colliding waypoints are left out instead of making the import fail.
    const auto loaded = loadTrack(parsed->positionals.first(), parsed->has(QStringLiteral("--thin")),
                                  parsed->has(QStringLiteral("--skip-overlapping")));
    // loadTrack has already printed the failure, so only the exit code is left to give.
    if (!loaded) return EXIT_FAILURE_REPORTED;
    const GpxImportResult &r = loaded->import;

    printTrackInfo(r.sourceName, r.track, r.gpxWaypoints, loaded->status);
    return EXIT_OK;
}

} // namespace vexa::cli
