#include "track/slug.h"

namespace vexa {

QString _slug(const QString &text)
{
    const QString lower = text.trimmed().toLower();
    QString out;
    out.reserve(lower.size());
    bool pendingHyphen = false;
    for (const QChar c : lower) {
        const bool keep = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                          (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
        if (keep) {
            if (pendingHyphen && !out.isEmpty())
                out += QLatin1Char('-');
            pendingHyphen = false;
            out += c;
        } else {
            pendingHyphen = true;
        }
    }
    return out.isEmpty() ? QStringLiteral("roadbook") : out;
}

} // namespace vexa
