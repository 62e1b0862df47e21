/*
 * Turns one GPX file into another: the arguments are checked first, then the track is imported,
 * thinned and inverted as asked, and written only if neither the inversion nor the export check
 * refuses it.
 */
#include "cli_common.h"
#include "cli_track.h"
#include "commands.h"

#include "track/gpxwriter.h"
#include "track/statustext.h"
#include "track/trackinversion.h"

namespace vexa::cli {

int run_export_gpx(const QStringList &args)
{
    const QString command = QStringLiteral("export-gpx");
    QString error;
    const auto parsed = parseArgs(args, {QStringLiteral("--thin"), QStringLiteral("--invert")},
                                  {QStringLiteral("-o")}, error);
    if (!parsed) return usageError(command, error);
    if (parsed->positionals.size() != 1) return usageError(command, QStringLiteral("expects one GPX file"));
    const QString outPath = parsed->value(QStringLiteral("-o"));
    // An empty path covers both a missing -o and an explicit -o "".
    if (outPath.isEmpty()) return usageError(command, QStringLiteral("needs -o OUT.gpx"));
    if (!applyLanguage(*parsed, error)) return usageError(command, error);

    auto loaded = loadTrack(parsed->positionals.first(), parsed->has(QStringLiteral("--thin")));
    if (!loaded) return EXIT_FAILURE_REPORTED;
    GpxImportResult &r = loaded->import;
    QString status = loaded->status;
    // The inversion works on the imported track itself and comes after any thinning, so the
    // reduced points are the ones reversed. A refusal returns before the output file is touched.
    if (parsed->has(QStringLiteral("--invert"))) {
        const InversionResult inv = inverti_gpx(r.track);
        if (inv.outcome == InversionResult::Outcome::Refused)
            return reportFailure(inv.box.title, inv.box.text);
    }
    if (const auto refusal = gpx_export_refusal(r.track)) return reportFailure(refusal->title, refusal->text);
    if (const auto failure = write_gpx_file(with_gpx_suffix(outPath), r.track, r.sourceName))
        return reportFailure(failure->title, failure->text);
    printOut((action_status_text(r.sourceName, r.points(), QStringLiteral("Salvata traccia GPX")) +
              QLatin1Char('\n'))
                 .toUtf8());
    return EXIT_OK;
}

} // namespace vexa::cli
