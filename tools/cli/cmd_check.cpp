// vexa-cli check: the editor's Race › Check roadbook over a saved roadbook.
#include "cli_common.h"
#include "commands.h"

#include "common/catalogue.h"
#include "files/roadbookreader.h"
#include "sheet/iconlibrary.h"
#include "track/racechecks.h"

namespace vexa::cli {

int run_check(const QStringList &args)
{
    const QString command = QStringLiteral("check");
    int exitCode = EXIT_USAGE;
    const auto parsed = parseOneRoadbook(command, args, exitCode);
    if (!parsed) return exitCode;

    const OpenedRoadbook r = open_roadbook_file(parsed->positionals.first(), IconLibrary());
    if (r.outcome != OpenedRoadbook::Outcome::Opened) {
        // The findings need a roadbook: a file that is none is a usage error, not a failed check.
        reportFailure(t(QStringLiteral("race.findings_title")), r.status);
        return EXIT_USAGE;
    }
    // Written as they are found: a roadbook may hold millions of findings.
    RaceFindingsJsonWriter writer([](const QByteArray &piece) { printOut(piece); });
    bool errors = false;
    // Members the open left out are what the check must name.
    race_check_each(r.track, r.race_dropped, [&](const RaceFinding &f) {
        errors = errors || f.level == RaceFinding::Level::Error;
        writer.add(f);
    });
    writer.finish();
    return errors ? EXIT_FAILURE_REPORTED : EXIT_OK;
}

} // namespace vexa::cli
