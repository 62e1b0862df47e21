// GPX bytes through the reader and the whole import (attachment, checks, numbering).
#include "fuzzsupport.h"

#include "track/gpximport.h"
#include "track/gpxreader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    vexa_fuzz_init(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    vexa::GpxReader reader;
    if (!reader.readBytes(QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size))))
        return 0;
    const vexa::GpxImportResult r = vexa::import_gpx_data(reader.takeData(), QStringLiteral("fuzz"));
    if (r.ok && r.track.size() < 2) __builtin_trap(); // an import always has a start and a finish
    return 0;
}
