#pragma once

#include "track/gpxreader.h"

class QIODevice;

namespace vexa {

// The fast path of the GPX reader for the common file: UTF-8 (or ASCII) without a DTD, with
// no entities beyond the five predefined ones and character references, names in ASCII.
// It checks everything the XML rules ask of such a file and reads it into `out` exactly as the
// expat reader does. It gives up at the first thing it does not handle itself, or at any
// fault (a bad position included, whose message only the full reader words): it returns false
// and the caller rewinds and reads the file with the full reader, which also words every error.
// `out` is unspecified after false.
bool scanGpxFast(QIODevice &device, GpxData &out);

} // namespace vexa
