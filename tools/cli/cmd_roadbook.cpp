/*
 * Three commands that turn roadbook work into files or printed output: a GPX import saved as a
 * roadbook, a summary of a saved roadbook, and a digital pack built from one. Each parses its
 * arguments first and returns a usage error before touching input, then calls the shared import,
 * open, save or export code and translates the outcome into an exit status. Success text goes
 * through printOut; failures are reported as a status line or as a title with text.
 */
#include "cli_common.h"
#include "cli_track.h"
#include "commands.h"

#include "files/digitalexport.h"
#include "files/iconindex.h"
#include "files/roadbookreader.h"
#include "files/roadbookwriter.h"
#include "sheet/iconlibrary.h"
#include "track/statustext.h"
#include "track/trackmath.h"

#include <QFileInfo>

#include <nlohmann/json.hpp>

namespace vexa::cli {

namespace {

// A failure the editor shows in the status line's action form: that line alone on stderr.
int reportStatusFailure(const QString &line)
{
    // The empty second argument leaves out the box text, so the whole message travels as the
    // title.
    return reportFailure(line, QString());
}

// Pack questions answered from the command line: the ZIP is -o, regenerating is Yes.
struct CliQuestions : ExportQuestions
{
    // run_pack fills this and refuses an empty value before the export starts, so zipPath has a
    // path to give.
    QString out;
    QString zipPath(const QString &, const QString &, const QString &) override { return out; }
    bool yes(const QString &, const QString &) override { return true; }
};

} // namespace

int run_gpx_to_roadbook(const QStringList &args)
{
    const QString command = QStringLiteral("gpx-to-roadbook");
    QString error;
    const auto parsed =
        parseArgs(args, {QStringLiteral("--thin"), QStringLiteral("--skip-overlapping")},
                  {QStringLiteral("-o"), QStringLiteral("--title")}, error);
    if (!parsed) return usageError(command, error);
    if (parsed->positionals.size() != 1) return usageError(command, QStringLiteral("expects one GPX file"));
    const QString outPath = parsed->value(QStringLiteral("-o"));
    // Refused before the import, so no GPX is read when there is nowhere to write the result.
    if (outPath.isEmpty()) return usageError(command, QStringLiteral("needs -o OUT.json"));
    if (!applyLanguage(*parsed, error)) return usageError(command, error);

    const auto loaded = loadTrack(parsed->positionals.first(), parsed->has(QStringLiteral("--thin")),
                                  parsed->has(QStringLiteral("--skip-overlapping")));
    if (!loaded) return EXIT_FAILURE_REPORTED;
    // Refers into loaded, which has to stay alive until the save and its report are finished.
    const GpxImportResult &r = loaded->import;
    // After a load the title line holds the source name.
    const QString title = parsed->options.contains(QStringLiteral("--title"))
                              ? parsed->value(QStringLiteral("--title"))
                              : r.sourceName;
    // The title depends on whether --title is present, not on its text, so the source name is used
    // only when the option is absent.
    const SaveResult saved = save_roadbook_file(outPath, r.track, {title, {}}, IconLibrary());
    if (!saved.ok) return reportStatusFailure(action_status_text(r.sourceName, r.points(), saved.status));
    printOut((saved.status + QLatin1Char('\n')).toUtf8());
    return EXIT_OK;
}

int run_roadbook_info(const QStringList &args)
{
    const QString command = QStringLiteral("roadbook-info");
    // The status returned when parsing yields nothing; it starts as a usage error.
    int exitCode = EXIT_USAGE;
    const auto parsed = parseOneRoadbook(command, args, exitCode);
    if (!parsed) return exitCode;

    const QString path = parsed->positionals.first();
    const OpenedRoadbook r = open_roadbook_file(path, IconLibrary());
    if (r.outcome != OpenedRoadbook::Outcome::Opened)
        return reportStatusFailure(action_status_text(QString(), 0, r.status));

    // A roadbook keeps no GPX waypoints.
    printTrackInfo(QFileInfo(path).completeBaseName(), r.track, 0, r.status);
    return EXIT_OK;
}

int run_pack(const QStringList &args)
{
    const QString command = QStringLiteral("pack");
    QString error;
    // --icons-dir may repeat, so it is taken out before the one-value-per-option parse.
    QStringList iconDirs, rest;
    // With "--icons-dir a in.json -o out.zip --icons-dir b", iconDirs receives a and b in that
    // order, while rest keeps in.json, -o and out.zip.
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] != QLatin1String("--icons-dir")) {
            rest.append(args[i]);
            continue;
        }
        if (i + 1 >= args.size())
            return usageError(command, QStringLiteral("option --icons-dir needs a value"));
        // The increment consumes the folder as well, so it cannot reach rest and be counted as a
        // second positional.
        iconDirs.append(QFileInfo(args[++i]).absoluteFilePath());
    }
    const auto parsed = parseArgs(rest, {}, {QStringLiteral("-o")}, error);
    if (!parsed) return usageError(command, error);
    if (parsed->positionals.size() != 1)
        return usageError(command, QStringLiteral("expects one roadbook JSON file"));
    CliQuestions questions;
    questions.out = parsed->value(QStringLiteral("-o"));
    if (questions.out.isEmpty()) return usageError(command, QStringLiteral("needs -o OUT.zip"));
    if (!applyLanguage(*parsed, error)) return usageError(command, error);

    const QString doc = QFileInfo(parsed->positionals.first()).absoluteFilePath();
    // Command-line folders are put ahead of the built-in ones because the list order is the search
    // order.
    const ExportResult r = esporta_digitale(doc, questions, iconDirs + _search_dirs());
    if (r.outcome != ExportResult::Outcome::Done) return reportFailure(r.title, r.text);
    printOut((r.text + QLatin1Char('\n')).toUtf8());
    return EXIT_OK;
}

} // namespace vexa::cli
