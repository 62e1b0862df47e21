// Recorder packs and voice notes from the command line: the editor's Import menu without a
// window.
#include "cli_common.h"
#include "cli_track.h"
#include "commands.h"

#include "files/roadbookwriter.h"
#include "recorder/recorderpack.h"
#include "recorder/voicenoteimport.h"
#include "sheet/iconlibrary.h"
#include "track/statustext.h"
#include "track/trackmath.h"
#include "track/trackthinning.h"

#include <nlohmann/json.hpp>

namespace vexa::cli {

namespace {

using Json = nlohmann::ordered_json;

// Nulls are dealt with first, since a null variant can still carry a type and would otherwise come
// out as 0, false or an empty string.
Json toJson(const QVariant &v)
{
    if (!v.isValid() || v.isNull()) return nullptr;
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool();
    // The integer types share one signed 64-bit form in the JSON.
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return v.toLongLong();
    case QMetaType::Double:
        return v.toDouble();
    // Anything else is written as text; a type that has no string conversion gives an empty
    // string.
    default:
        return v.toString().toStdString();
    }
}

Json names(const QStringList &list)
{
    // Starting from an array makes an empty list print as [] and not as null.
    Json out = Json::array();
    for (const QString &s : list)
        out.push_back(s.toStdString());
    return out;
}

// The records with their members in the documented order.
Json records(const QVariantList &list)
{
    Json out = Json::array();
    for (const QVariant &v : list) {
        const QVariantMap m = v.toMap();
        Json rec = Json::object();
        // The ordered JSON type keeps the order of insertion, so the order comes from
        // voice_note_record_keys and not from the map, which sorts its keys. A key missing from
        // the record is left out, while one present with a null value is written as null.
        for (const QString &key : voice_note_record_keys())
            if (m.contains(key)) rec[key.toStdString()] = toJson(m.value(key));
        out.push_back(std::move(rec));
    }
    return out;
}

// The pack imported, then thinned when asked (the answer Yes to the reduction offer).
std::optional<RecorderImportResult> loadPack(const QString &path, bool thin)
{
    RecorderImportResult r = import_recorder_pack(path);
    if (!r.ok) {
        reportFailure(r.failure.title, r.failure.text);
        return std::nullopt;
    }
    if (thin) {
        // The thinning works on the imported track in place, so callers see the reduced points.
        // The two false values describe a fresh import: not an opened roadbook, no unsaved
        // changes.
        const ThinningResult th =
            riduci_punti_rdp(r.track, SOGLIA_RDP_DEFAULT_M, {false, false, r.sourceName});
        // When nothing was removed, the notes from the import still hold and are kept.
        if (th.changed()) r.notes = th.notes;
    }
    return r;
}

} // namespace

// Prints the pack as one JSON object and writes no file. The members appear in the order of the
// assignments below, because the object keeps insertion order.
int run_recorder_info(const QStringList &args)
{
    const QString command = QStringLiteral("recorder-info");
    QString error;
    const auto parsed = parseArgs(args, {QStringLiteral("--thin")}, {}, error);
    if (!parsed) return usageError(command, error);
    if (parsed->positionals.size() != 1)
        return usageError(command, QStringLiteral("expects one recorder pack ZIP"));
    if (!applyLanguage(*parsed, error)) return usageError(command, error);

    const auto r = loadPack(parsed->positionals.first(), parsed->has(QStringLiteral("--thin")));
    if (!r) return EXIT_FAILURE_REPORTED;
    Json out;
    out["source"] = r->sourceName.toStdString();
    // Counted after any thinning, whereas voice_waypoints is the figure the import reported.
    out["points"] = r->track.size();
    out["voice_waypoints"] = r->voiceWaypoints;
    Json notes = Json::array();
    for (const WaypointMetrics &m : compute_waypoint_metrics(r->track)) {
        // idx is the position in the track, so it can index it directly; num is a separate value
        // and must not be used for this.
        const QVariantMap info = r->track[m.idx].noteView().info;
        const bool voice = info.value(QStringLiteral("ha_audio")).toBool();
        Json n;
        n["idx"] = m.idx;
        n["num"] = m.num;
        n["km_prog"] = m.km_prog;
        n["km_parz"] = m.km_parz;
        // The audio members are present in every note, with null where the point has no voice
        // note, so a reader finds the same keys throughout.
        n["audio_id"] = voice ? toJson(info.value(QStringLiteral("audio_id"))) : Json(nullptr);
        n["file_audio"] = voice ? toJson(info.value(QStringLiteral("file_audio"))) : Json(nullptr);
        n["audio_presente_nello_zip"] =
            voice ? toJson(info.value(QStringLiteral("audio_presente_nello_zip"))) : Json(nullptr);
        notes.push_back(std::move(n));
    }
    out["notes"] = std::move(notes);
    out["missing_audio"] = names(r->missingAudio);
    out["collisions"] = names(r->collisions);
    out["summary"] = r->summary.text.toStdString();
    // dump throws on text that is not valid UTF-8; toStdString on a QString delivers UTF-8, which
    // is why strings are converted that way here.
    printOut(QByteArray::fromStdString(out.dump(2)) + '\n');
    return EXIT_OK;
}

// The pack goes from import to saved roadbook in one run. stdout receives only the save's status,
// and only on success.
int run_recorder_to_roadbook(const QStringList &args)
{
    const QString command = QStringLiteral("recorder-to-roadbook");
    QString error;
    const auto parsed = parseArgs(args, {QStringLiteral("--thin")}, {QStringLiteral("-o")}, error);
    if (!parsed) return usageError(command, error);
    if (parsed->positionals.size() != 1)
        return usageError(command, QStringLiteral("expects one recorder pack ZIP"));
    const QString outPath = parsed->value(QStringLiteral("-o"));
    if (outPath.isEmpty()) return usageError(command, QStringLiteral("needs -o OUT.json"));
    if (!applyLanguage(*parsed, error)) return usageError(command, error);

    const auto r = loadPack(parsed->positionals.first(), parsed->has(QStringLiteral("--thin")));
    if (!r) return EXIT_FAILURE_REPORTED;
    // After an import the title line holds the source name.
    const SaveResult saved = save_roadbook_file(outPath, r->track, {r->sourceName, {}}, IconLibrary());
    // As the title holds the complete status line and the text is empty, a failed save prints no
    // second part.
    if (!saved.ok)
        return reportFailure(action_status_text(r->sourceName, r->points(), saved.status), QString());
    printOut((saved.status + QLatin1Char('\n')).toUtf8());
    return EXIT_OK;
}

// The two positionals are told apart by order alone: the GPX track first, then the voice notes.
// The result is a report on stdout; no roadbook is saved.
int run_place_voice_notes(const QStringList &args)
{
    const QString command = QStringLiteral("place-voice-notes");
    QString error;
    const auto parsed = parseArgs(args, {QStringLiteral("--thin")}, {}, error);
    if (!parsed) return usageError(command, error);
    if (parsed->positionals.size() != 2)
        return usageError(command, QStringLiteral("expects a GPX file and a voice-note JSON or ZIP"));
    if (!applyLanguage(*parsed, error)) return usageError(command, error);

    const auto loaded = loadTrack(parsed->positionals[0], parsed->has(QStringLiteral("--thin")));
    if (!loaded) return EXIT_FAILURE_REPORTED;
    // Any thinning has already happened in loadTrack, so the voice notes are placed against the
    // reduced track.
    const VoiceNoteImportResult r = import_voice_notes(loaded->import.track, parsed->positionals[1]);
    if (!r.ok) return reportFailure(r.failure.title, r.failure.text);
    // Placed and unplaced records pass through the same helper and so have the same layout;
    // missing is a plain list of names.
    Json out;
    out["placed"] = records(r.placed);
    out["unplaced"] = records(r.unplaced);
    out["missing"] = names(r.missing);
    out["report"] = r.report.text.toStdString();
    out["status"] = r.status.toStdString();
    printOut(QByteArray::fromStdString(out.dump(2)) + '\n');
    return EXIT_OK;
}

} // namespace vexa::cli
