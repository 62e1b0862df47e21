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
    // Members the open left out are what the check must name.
    const QList<RaceFinding> findings = race_check(r.track, r.race_dropped);
    printOut(race_findings_json(findings));
    for (const RaceFinding &f : findings)
        if (f.level == RaceFinding::Level::Error) return EXIT_FAILURE_REPORTED;
    return EXIT_OK;
}

} // namespace vexa::cli
