// Roadbook document text through the reader that opens it.
#include "fuzzsupport.h"

#include "files/roadbookreader.h"
#include "sheet/iconlibrary.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    vexa_fuzz_init(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const vexa::IconLibrary icons = vexa::IconLibrary::fromFolders({});
    const vexa::OpenedRoadbook r =
        vexa::read_roadbook(QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)),
                            QStringLiteral("fuzz.json"), icons);
    for (const vexa::TrackPoint &p : r.track) {
        // An opened track holds only positions the map can draw.
        if (!(std::abs(p.lat_trackpoint) <= 90.0 && std::abs(p.lon_trackpoint) <= 180.0)) __builtin_trap();
    }
    return 0;
}
