/*
 * Reads a GPX track or a saved roadbook, asks suggest_notes for likely turns and prints them as
 * JSON. The file extension alone picks the reader, and both readers end in the same Track, so
 * everything after that point is common to the two. Options are range-checked before the file is
 * opened.
 */
#include "cli_common.h"
#include "cli_track.h"
#include "commands.h"

#include "files/roadbookreader.h"
#include "sheet/iconlibrary.h"
#include "track/notesuggest.h"
#include "track/statustext.h"

#include <QFileInfo>

#include <cmath>

#include <nlohmann/json.hpp>

namespace vexa::cli {

namespace {

// Scales, rounds and scales back, with halves going away from zero: 12.34567 at 3 decimals gives
// 12.346, and -45.25 at 1 gives -45.3.
double rounded(double v, int decimals)
{
    const double f = std::pow(10.0, decimals);
    return std::round(v * f) / f;
}

// A number option within [lo, hi]; false when given and not such a number.
bool numberOption(const ParsedArgs &parsed, const QString &name, double lo, double hi, double &value)
{
    // An absent option succeeds without touching value, which leaves the default from
    // SuggestOptions in place.
    if (!parsed.options.contains(name)) return true;
    bool ok = false;
    const double v = parsed.value(name).toDouble(&ok);
    // The finite test is needed for NaN, which is neither below lo nor above hi and would
    // otherwise pass.
    if (!ok || !std::isfinite(v) || v < lo || v > hi) return false;
    value = v;
    return true;
}

} // namespace

int run_suggest_notes(const QStringList &args)
{
    const QString command = QStringLiteral("suggest-notes");
    QString error;
    const auto parsed =
        parseArgs(args, {}, {QStringLiteral("--min-angle"), QStringLiteral("--min-gap-m")}, error);
    if (!parsed) return usageError(command, error);
    if (parsed->positionals.size() != 1)
        return usageError(command, QStringLiteral("expects one GPX track or roadbook JSON file"));
    SuggestOptions options;
    if (!numberOption(*parsed, QStringLiteral("--min-angle"), 1.0, 180.0, options.minAngleDeg))
        return usageError(command, QStringLiteral("--min-angle needs a number of degrees from 1 to 180"));
    if (!numberOption(*parsed, QStringLiteral("--min-gap-m"), 0.0, 100000.0, options.minGapM))
        return usageError(command, QStringLiteral("--min-gap-m needs a number of metres from 0 to 100000"));
    if (!applyLanguage(*parsed, error)) return usageError(command, error);

    // Unreadable input ends with the editor's own message and status 2, as a bad argument does.
    const QString path = parsed->positionals.first();
    Track track;
    if (QFileInfo(path).suffix().compare(QLatin1String("json"), Qt::CaseInsensitive) == 0) {
        // Not const, so the track can be moved out below instead of copied.
        OpenedRoadbook r = open_roadbook_file(path, IconLibrary());
        if (r.outcome != OpenedRoadbook::Outcome::Opened) {
            reportFailure(action_status_text(QString(), 0, r.status), QString());
            return EXIT_USAGE;
        }
        track = std::move(r.track);
    } else {
        auto loaded = loadTrack(path, false);
        // Returns status 2 here, where run_gpx_to_roadbook returns 1 for the same failed load.
        if (!loaded) return EXIT_USAGE;
        track = std::move(loaded->import.track);
    }

    // Created as an array explicitly, so a track with no suggestions prints [] and not null. The
    // ordered type keeps keys in the order they are inserted.
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const NoteSuggestion &s : suggest_notes(track, options)) {
        nlohmann::ordered_json item;
        item["idx"] = s.idx;
        item["km_prog"] = rounded(s.km_prog, 3);
        item["turn_deg"] = rounded(s.turn_deg, 1);
        item["strength"] = rounded(s.strength, 3);
        item["caption"] = s.caption.toStdString();
        list.push_back(std::move(item));
    }
    nlohmann::ordered_json out;
    out["suggestions"] = std::move(list);
    printOut(QByteArray::fromStdString(out.dump(2) + '\n'));
    return EXIT_OK;
}

} // namespace vexa::cli
