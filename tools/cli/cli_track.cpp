#include "cli_track.h"

#include "cli_common.h"

#include "track/statustext.h"
#include "track/trackthinning.h"

namespace vexa::cli {

std::optional<LoadedTrack> loadTrack(const QString &path, bool thin)
{
    LoadedTrack out;
    out.import = import_gpx_file(path);
    GpxImportResult &r = out.import;
    if (!r.ok) {
        reportFailure(r.failure.title, r.failure.text);
        return std::nullopt;
    }
    out.status = action_status_text(r.sourceName, r.points(), r.statusAction);
    if (thin) {
        // A fresh import: not an opened roadbook, no unsaved changes.
        const ThinningResult th =
            riduci_punti_rdp(r.track, SOGLIA_RDP_DEFAULT_M, {false, false, r.sourceName});
        if (th.outcome == ThinningResult::Outcome::Reduced)
            out.status = action_status_text(r.sourceName, r.points(), th.statusAction);
        else if (th.outcome == ThinningResult::Outcome::NothingToReduce)
            out.status = th.statusPlain;
        r.notes = th.changed() ? th.notes : r.notes;
    }
    return out;
}

} // namespace vexa::cli
