#include "cli_common.h"
#include "commands.h"

namespace vexa::cli {

int run_gpx_info(const QStringList &args)
{
    return reportFailure(QStringLiteral("Errore"), QStringLiteral("not available yet"));
}

} // namespace vexa::cli
