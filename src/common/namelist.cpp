/*
 * Shortens a long name list for display: with a max of 15, 15 names stay whole and leave the
 * details empty, while 18 give 15 lines and "… (+3)".
 */
#include "common/namelist.h"

namespace vexa {

ListedNames list_names(const QStringList &names, int max)
{
    ListedNames out;
    if (names.size() <= max) {
        out.text = names.join(QLatin1Char('\n'));
        return out;
    }
    out.text =
        names.mid(0, max).join(QLatin1Char('\n')) + QStringLiteral("\n… (+%1)").arg(names.size() - max);
    out.details = names.join(QLatin1Char('\n'));
    return out;
}

} // namespace vexa
