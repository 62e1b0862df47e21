// The command bar's configuration file through its reader and the bar layout built from it.
#include "fuzzsupport.h"

#include "sheet/buttonsconfig.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    vexa_fuzz_init(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const vexa::ButtonsConfig config =
        vexa::parse_buttons_config(QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)));
    const QList<vexa::BarButtonSpec> bar = vexa::bar_layout(config, QStringLiteral("/prog"));
    for (const vexa::BarButtonSpec &b : bar) {
        if (b.key.isEmpty() && config.isEmpty()) __builtin_trap(); // the defaults all have keys
    }
    return 0;
}
