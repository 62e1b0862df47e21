// vexa-cli: the editor's track pipeline from the command line, for batch work and scripts.
#include "common/atomicfile.h"
#include "cli_common.h"
#include "commands.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

using Runner = int (*)(const QStringList &);

// One row of the table that drives both dispatch and help: main compares name and calls run, while
// printHelp prints the three texts. Rows are initialised by position, so a new or moved field
// means changing all of them. The pointers refer to string literals, which live as long as the
// program and are never freed.
struct Command
{
    // Compared exactly, including case, and the first matching row wins. The words --version,
    // --help, -h and help are handled before the table is searched, so a command with one of those
    // names could not be reached.
    const char *name;
    // Printed as it stands, without added indentation. The pdf row breaks onto a second line and
    // therefore carries its own leading spaces in the literal.
    const char *synopsis; // one line after the command name
    // Lines are separated by a newline, with none after the last, since a trailing one would print
    // an extra line holding only the indent. Spaces at the start of a line are kept and align the
    // option descriptions.
    const char *help;     // what it does, options; lines indented by the printer
    // Called without a null test, so each row must supply it. Its return value becomes the exit
    // status of the process unchanged.
    Runner run;
};

// Add a command with one row here (and its declaration in commands.h).
const Command COMMANDS[] = {
    {"gpx-info", "IN.gpx [--thin] [--skip-overlapping] [--lang it|es|en]",
     "Imports IN.gpx as the editor's Load GPX does and prints one JSON object:\n"
     "source, points, waypoints (GPX waypoints), notes (idx, num, km_prog, km_parz),\n"
     "km_totali and status (the status line the editor shows at the end).\n"
     "--thin  thins the track with the default 5 m tolerance after the import,\n"
     "        as answering Yes to the point reduction offer does.\n"
     "--skip-overlapping  loads a file whose waypoints share track points with the\n"
     "        later ones left out, as answering Yes after the overlap box does.",
     vexa::cli::run_gpx_info},
    {"export-gpx", "IN.gpx [--thin] [--invert] -o OUT.gpx [--lang it|es|en]",
     "Imports IN.gpx, optionally thins (--thin) and inverts (--invert) the track, and\n"
     "writes it as the editor's Save track only does (GPX 1.1, one waypoint per note).\n"
     "\".gpx\" is appended to OUT when it lacks that extension. Prints the status line\n"
     "the editor shows after saving.",
     vexa::cli::run_export_gpx},
    {"gpx-to-roadbook", "IN.gpx [--thin] [--skip-overlapping] [--title T] -o OUT.json [--lang it|es|en]",
     "Imports IN.gpx as the editor's Load GPX does, optionally thins it (--thin), and\n"
     "writes the roadbook document byte for byte as Save roadbook does. The title is\n"
     "the source name unless --title is given. --skip-overlapping as for gpx-info.",
     vexa::cli::run_gpx_to_roadbook},
    {"roadbook-info", "IN.json [--lang it|es|en]",
     "Opens the roadbook document IN.json as the editor's Open does and prints the\n"
     "same JSON object as gpx-info (source: the file name without extension; status:\n"
     "the status line the editor shows after opening).",
     vexa::cli::run_roadbook_info},
    {"pack", "IN.json -o OUT.zip [--icons-dir DIR]... [--lang it|es|en]",
     "Builds the digital export pack of the saved roadbook IN.json (regenerating an\n"
     "existing Vexa_Reader_pack folder beside OUT.zip) and prints the report lines.\n"
     "--icons-dir DIR  an icon folder searched first (repeatable, in the order given),\n"
     "                 before the program's own icon folders.",
     vexa::cli::run_pack},
    {"openrally", "IN.json -o OUT.gpx [--lang it|es|en]",
     "Writes the saved roadbook IN.json as an OpenRally GPX v1.0.3 file, byte for byte\n"
     "as the editor's Export OpenRally GPX does after opening it: the whole track, and\n"
     "one waypoint per note with its distance, CAP, tulip picture, caption and danger\n"
     "level. \".gpx\" is appended to OUT when it lacks that extension.",
     vexa::cli::run_openrally},
    {"recorder-info", "PACK.zip [--thin] [--lang it|es|en]",
     "Imports the recorder pack PACK.zip as the editor's Import from Vexa Recorder does\n"
     "and prints one JSON object: source, points, voice_waypoints, notes (idx, num,\n"
     "km_prog, km_parz, audio_id, file_audio, audio_presente_nello_zip), missing_audio,\n"
     "collisions (voice waypoints passed over) and summary (the summary box text).\n"
     "--thin  thins the track after the import (the answer Yes to the reduction offer).",
     vexa::cli::run_recorder_info},
    {"recorder-to-roadbook", "PACK.zip [--thin] -o OUT.json [--lang it|es|en]",
     "Imports the recorder pack, optionally thins it, and writes the roadbook document\n"
     "as Save roadbook does (title: the source name).",
     vexa::cli::run_recorder_to_roadbook},
    {"place-voice-notes", "TRACK.gpx NOTES.json|PACK.zip [--thin] [--lang it|es|en]",
     "Loads TRACK.gpx (optionally thinned), lays the voice notes over it as the editor's\n"
     "Import voice notes does and prints one JSON object: placed, unplaced (the voice-note\n"
     "records), missing (file names not in the ZIP), report (the report box text) and\n"
     "status. \"No voice notes\" ends the command like any other box: exit status 1.",
     vexa::cli::run_place_voice_notes},
    {"pdf", "ROADBOOK.json -o OUT.pdf [--profile screen|race] [--page a4|a5|letter|roll150] [--landscape]\n"
            "    [--near-m M] [--lang it|es|en]",
     "Opens ROADBOOK.json as the editor's Open does and prints it as Create PDF does\n"
     "(same rows, pages and names; offscreen, no dialogs, no placeholder title box).\n"
     "--page picks the paper (default a4), --landscape the orientation. \".pdf\" is\n"
     "appended to OUT when it lacks that extension. Prints the status line and the\n"
     "page count.\n"
     "--profile race prints the race roadbook instead: vector boxes, five to an A5 page\n"
     "(default), ten to an A4 sheet (two A5 pages side by side) or to a 150 mm roll page;\n"
     "the distance cell is green when the next note is less than --near-m metres ahead\n"
     "(default 300). --landscape does not apply to it.",
     vexa::cli::run_pdf},
    {"suggest-notes", "TRACK.gpx|ROADBOOK.json [--min-angle DEG] [--min-gap-m M] [--lang it|es|en]",
     "Finds the turns of the track from its shape alone and prints the suggested notes\n"
     "in track order: {\"suggestions\":[{idx, km_prog, turn_deg (left negative),\n"
     "strength (0-1), caption}]}. A GPX file is imported as Load GPX does; a roadbook's\n"
     "notes keep suggestions 30 m away. --min-angle (default 30) is the smallest turn,\n"
     "--min-gap-m (default 50) the spacing between two suggestions. Unreadable input\n"
     "prints the editor's message and exits with status 2.",
     vexa::cli::run_suggest_notes},
    {"openrally-to-roadbook", "IN.gpx [--title T] -o OUT.json [--lang it|es|en]",
     "Imports the OpenRally GPX IN.gpx as the editor's Import OpenRally GPX does (track,\n"
     "one note per waypoint with its caption, CAP, race data and pictures) and writes\n"
     "the roadbook document as Save roadbook does. The title is the file's metadata\n"
     "name, else the source name, unless --title is given. Prints the status line, the\n"
     "caption and distance reports, and the save status; a refused file exits with 1.",
     vexa::cli::run_openrally_to_roadbook},
    {"check", "ROADBOOK.json [--lang it|es|en]",
     "Checks the roadbook's race data as the editor's Race > Check roadbook does and\n"
     "prints {\"findings\":[{\"num\",\"level\",\"code\",\"text\"}, ...]} in note order.\n"
     "Exit status 1 when any finding is an error, 0 otherwise; 2 when the file cannot\n"
     "be read as a roadbook (the message on stderr, as for the other commands).",
     vexa::cli::run_check},
};

// Collects the whole text in one buffer and prints it with a single call. Commands appear in table
// order, so moving a row moves its entry in the help.
void printHelp()
{
    // Scripts depend on the exit statuses and the stderr layout described here, so this text has
    // to change together with the behaviour of the commands.
    QByteArray out = "Usage: vexa-cli COMMAND [ARGS...]\n"
                     "       vexa-cli --help\n"
                     "       vexa-cli --version\n\n"
                     "Failures print the title of the box the editor would show on the first line\n"
                     "of stderr and its text on the following lines, and exit with status 1.\n"
                     "Usage errors exit with status 2. --lang (default en) picks the language of\n"
                     "the catalogue texts.\n\nCommands:\n";
    for (const Command &c : COMMANDS) {
        // Wrapping the name in a QByteArray makes this a chain of byte array joins; two plain
        // character pointers cannot be added. The roadbook-info row becomes a blank line followed
        // by "  vexa-cli roadbook-info IN.json [--lang it|es|en]".
        out += "\n  vexa-cli " + QByteArray(c.name) + ' ' + c.synopsis + '\n';
        // The list returned by split lives for the whole loop and its pieces hold their own bytes,
        // so the temporary built from c.help may end before the first pass.
        for (const QByteArray &line : QByteArray(c.help).split('\n'))
            out += "      " + line + '\n';
    }
    vexa::cli::printOut(out);
}

} // namespace

// Sets up the process, then settles the first argument in a fixed order: nothing given, version,
// help, and last the command table. For "vexa-cli pack a.json -o b.zip" the name becomes pack and
// the runner receives a.json, -o and b.zip.
int main(int argc, char **argv)
{
    // A file-size limit is a write error for every command, never a silent kill.
    vexa::ignore_file_size_signal();
    // Has to exist before QCoreApplication::arguments() is used below. It gets the raw arguments
    // because the kind of application depends on the command, which has not been parsed yet. Qt
    // keeps referring to argc and argv, and main's own parameters outlive the object, which is
    // held until main returns.
    const auto app = vexa::cli::make_application(argc, argv);
    // Qt derives the default QSettings and QStandardPaths locations from these two names, so they
    // are set before a command can ask for either. Changing one would make the program look in
    // different places.
    QCoreApplication::setOrganizationName(QStringLiteral("Dunel"));
    QCoreApplication::setApplicationName(QStringLiteral("VexaEditor"));

    // Drops the program name, leaving the command first.
    QStringList args = QCoreApplication::arguments().mid(1);
    // Must come before takeFirst, which requires a list that is not empty. The command name passed
    // is empty because none has been chosen yet.
    if (args.isEmpty()) return vexa::cli::usageError({}, QStringLiteral("no command given"));
    const QString name = args.takeFirst();
    // Recognised only as the first argument; after a command name, --version is left to that
    // command's own parsing.
    if (name == QLatin1String("--version")) {
        // The macro has to expand to a string literal, because it is joined to its neighbours at
        // compile time.
        vexa::cli::printOut("vexa-cli " VEXA_APP_VERSION "\n");
        return vexa::cli::EXIT_OK;
    }
    if (name == QLatin1String("--help") || name == QLatin1String("-h") || name == QLatin1String("help")) {
        printHelp();
        return vexa::cli::EXIT_OK;
    }
    for (const Command &c : COMMANDS) {
        if (name == QLatin1String(c.name)) {
            // Looks at every remaining argument before the runner sees them, so --help wins even
            // where an option's value would stand, and no file is read or written. It prints the
            // full command list, not just this command's entry. The short -h is not tested here.
            if (args.contains(QStringLiteral("--help"))) {
                printHelp();
                return vexa::cli::EXIT_OK;
            }
            return c.run(args);
        }
    }
    // Reached only when no row matched, since a match returns from inside the loop.
    return vexa::cli::usageError({}, QStringLiteral("unknown command %1").arg(name));
}
