/*
 * Joins source, point count and action by plain concatenation; an empty action leaves the line
 * ending in the dash.
 */
#include "track/statustext.h"

namespace vexa {

QString action_status_text(const QString &nome_file_gpx, int num_punti, const QString &azione)
{
    const QString source = nome_file_gpx.isEmpty() ? QStringLiteral("—") : nome_file_gpx;
    return source + QStringLiteral(" — ") + QString::number(num_punti) + QStringLiteral(" punti — ") + azione;
}

} // namespace vexa
