#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

// Texts and addresses that hand a map position to programs outside the editor: a KML file for
// the desktop globe viewer, two browser addresses and the clipboard text. Positions in decimal
// degrees, as the page gave them.
namespace vexa::outsideviewers {

// Where the browser viewers live. Kept in the settings store so a changed service address
// needs no new build.
struct ViewerAddresses
{
    QUrl wayback = QUrl(QStringLiteral("https://livingatlas.arcgis.com"));
    QUrl gmaps = QUrl(QStringLiteral("https://www.google.com"));

    static constexpr const char *WAYBACK_KEY = "viewers/wayback";
    static constexpr const char *GMAPS_KEY = "viewers/gmaps";
    // The stored addresses, the defaults above where none (or an unusable one) is stored.
    static ViewerAddresses fromSettings();
};

// Shortest decimal form of a number, never with an exponent.
QString number(double v);

QUrl waybackUrl(const QUrl &base, double lng, double lat);
QUrl gmapsUrl(const QUrl &base, double lng, double lat);
// "<lat>,<lng>", latitude first, 6 decimals each.
QString copyText(double lng, double lat);

// The KML 2.2 document that points a globe viewer at the position, UTF-8.
QByteArray cursorKml(double lng, double lat);
// Writes cursorKml into a new "vexa_cursor_*.kml" of the temporary folder and returns its path.
// The file stays: the viewer opens it after this returns. Empty with `error` set on failure.
QString writeCursorKml(double lng, double lat, QString *error = nullptr);

} // namespace vexa::outsideviewers
