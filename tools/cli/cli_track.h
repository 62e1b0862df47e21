#pragma once

#include "track/gpximport.h"
#include "track/trackpoint.h"

#include <QString>

// The editor's Load GPX followed by the optional answer Yes to the point reduction offer,
// shared by the commands that start from a GPX file.
namespace vexa::cli {

struct LoadedTrack
{
    GpxImportResult import;
    QString status; // the status line the editor shows at the end
};

// Imports `path`; with `thin`, thins it with the default tolerance. On failure prints the box
// and returns nullopt.
std::optional<LoadedTrack> loadTrack(const QString &path, bool thin);

} // namespace vexa::cli
