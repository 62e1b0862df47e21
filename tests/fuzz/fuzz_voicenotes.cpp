// Voice-note list JSON on arbitrary bytes: read or refused with its reason, then laid over a
// track through the placement, never a crash (ids of any number included).
#include "fuzzsupport.h"

#include "recorder/voicenoteimport.h"
#include "recorder/voicenotelist.h"

#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {

// A drive with a stop (repeated points) and a stretch driven back, around the seeds' positions.
vexa::Track fuzzTrack()
{
    vexa::Track track;
    const auto add = [&](double lat, double lon) {
        vexa::TrackPoint p;
        p.indice = int(track.size());
        p.lat_trackpoint = lat;
        p.lon_trackpoint = lon;
        p.waypoint_nota = vexa::nullValue();
        track.append(p);
    };
    for (int i = 0; i < 200; ++i)
        add(45.0 + i * 2e-5, 7.0 + std::sin(i * 0.1) * 1e-4);
    for (int i = 0; i < 50; ++i)
        add(45.004, 7.0);
    for (int i = 199; i >= 0; i -= 3)
        add(45.0 + i * 2e-5, 7.0 + std::sin(i * 0.1) * 1e-4);
    return track;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    vexa_fuzz_init(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const vexa::VoiceNoteList list = vexa::parse_voice_note_list(bytes);
    if (list.status == vexa::VoiceNoteList::Status::Unreadable && list.error.isEmpty()) __builtin_trap();

    // The import reads a file: one private folder for the run, one file rewritten per input.
    static QTemporaryDir dir;
    static const vexa::Track track = fuzzTrack();
    const QString path = dir.filePath(QStringLiteral("fuzz_audio_notes.json"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) return 0;
    }
    const vexa::VoiceNoteImportResult r = vexa::import_voice_notes(track, path);
    if (r.ok) {
        // Every record carries an id, and a placed one a finite position on the track's side.
        for (const QVariant &v : r.placed) {
            const QVariantMap m = v.toMap();
            if (!m.value(QStringLiteral("audio_id")).toString().startsWith(QLatin1String("audio_"))) __builtin_trap();
            if (!std::isfinite(m.value(QStringLiteral("lat")).toDouble()) ||
                !std::isfinite(m.value(QStringLiteral("lon")).toDouble()))
                __builtin_trap();
        }
    } else if (r.failure.text.isEmpty()) {
        __builtin_trap();
    }
    return 0;
}
