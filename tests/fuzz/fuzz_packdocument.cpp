// Roadbook document text as the export pack reads and rewrites it into "vexa.json".
#include "fuzzsupport.h"

#include "files/digitalexport.h"
#include "common/jsonbounded.h"
#include "files/packstream.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    vexa_fuzz_init(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const vexa::PackDocument d = vexa::pack_document_from_bytes(
        QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)));
    if (d.error) return 0;
    // What the pack writes reads back.
    const vexa::BoundedJson again = vexa::parse_json_bounded(d.text.data(), d.text.data() + d.text.size());
    if (again.error || !again.value.is_object()) __builtin_trap();
    // The streamed export writes the very same text.
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const vexa::PackScan scan = vexa::scan_pack_bytes(bytes);
    if (scan.error) __builtin_trap();
    std::string streamed;
    const auto err = vexa::write_pack_bytes(bytes, scan, [&](const char *d, std::size_t n) {
        streamed.append(d, n);
        return true;
    });
    // (Only a large object whose repeated keys reorder it may be written in another order.)
    if (err || (size < (std::size_t(1) << 20) && streamed != d.text)) __builtin_trap();
    return 0;
}
