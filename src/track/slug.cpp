/*
 * Builds the slug in one pass over the lowered text, owing a hyphen after a rejected run and
 * writing it only before the next accepted character.
 */
#include "track/slug.h"

namespace vexa {

QString slug(const QString &text)
{
    const QString lower = text.trimmed().toLower();
    QString out;
    out.reserve(lower.size());
    bool pendingHyphen = false;
    for (const QChar c : lower) {
        const char16_t u = c.unicode();
        if ((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9')) {
            // "È già 2" gives "gi-2".
            if (pendingHyphen && !out.isEmpty()) out.append(QLatin1Char('-'));
            pendingHyphen = false;
            out.append(c);
        } else {
            pendingHyphen = true;
        }
    }
    return out.isEmpty() ? QStringLiteral("roadbook") : out;
}

} // namespace vexa
