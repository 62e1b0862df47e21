/*
 * Cleans and checks the map access token, picks the one in effect and splices it into the page.
 * The validity test and the choice of token both rest on normalizza_token_mapbox and turn its
 * exception into false or the default; the page step takes the token as given and does not check
 * its form.
 */
#include "map/maptoken.h"

#include "map/jsonascii.h"

#include <QRegularExpression>

#ifndef VEXA_DEFAULT_MAPBOX_TOKEN
#define VEXA_DEFAULT_MAPBOX_TOKEN ""
#endif

namespace vexa {

namespace {

bool isQuote(QChar c)
{
    return c == u'"' || c == u'\'';
}

} // namespace

QString normalizza_token_mapbox(const QString &token)
{
    QString s = token.trimmed();
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && isQuote(s.at(b)))
        ++b;
    // The bound e > b makes a text of nothing but quotes end as an empty range instead of running
    // past b.
    while (e > b && isQuote(s.at(e - 1)))
        --e;
    s = s.mid(b, e - b).trimmed();
    // Empty means no personal token, so it returns before the pattern, which would reject it.
    if (s.isEmpty()) return s;
    // Public tokens only: a secret token ("sk." prefix) must never reach a page.
    static const QRegularExpression form(QStringLiteral("\\Apk\\.[A-Za-z0-9_-]+\\.[A-Za-z0-9_-]+\\z"));
    if (!form.match(s).hasMatch()) throw MapTokenError("Invalid public Mapbox token format");
    return s;
}

bool token_mapbox_valido(const QString &token)
{
    try {
        normalizza_token_mapbox(token);
        return true;
    } catch (const MapTokenError &) {
        return false;
    }
}

QString default_mapbox_token()
{
    return QStringLiteral(VEXA_DEFAULT_MAPBOX_TOKEN);
}

QString token_mapbox_effettivo(const QString &personale)
{
    try {
        const QString t = normalizza_token_mapbox(personale);
        if (!t.isEmpty()) return t;
    } catch (const MapTokenError &) {
    }
    return default_mapbox_token();
}

QString prepara_html_mapbox(const QString &html, const QString &token)
{
    const QLatin1String ph(MAPBOX_TOKEN_PLACEHOLDER);
    const qsizetype at = html.indexOf(ph);
    if (at < 0 || html.indexOf(ph, at + ph.size()) >= 0)
        throw MapTokenError("mappa.html: Mapbox token placeholder missing or duplicated");
    QString out = html;
    out.replace(at, ph.size(), jsonAsciiString(token));
    return out;
}

} // namespace vexa
