/*
 * Turns a longitude and latitude into what outside viewers take: two browser addresses, a
 * clipboard text and a KML file on disk. The callers pass longitude first throughout, but the
 * order written out differs by target. The browser addresses start from a base that the settings
 * may replace, and the path, query and fragment are then set here.
 */
#include "map/outsideviewers.h"

#include "common/atomicfile.h"

#include "common/appsettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QSettings>
#include <QTemporaryFile>
#include <QUrlQuery>
#include <QXmlStreamWriter>

#include <atomic>

namespace vexa::outsideviewers {

namespace {

QUrl storedUrl(QSettings &settings, const char *key, const QUrl &fallback)
{
    // A missing key gives an empty, invalid URL, and a relative one has no host; both end in the
    // fallback.
    const QUrl url(settings.value(QLatin1String(key)).toString().trimmed(), QUrl::StrictMode);
    return url.isValid() && !url.host().isEmpty() ? url : fallback;
}

} // namespace

ViewerAddresses ViewerAddresses::fromSettings()
{
    QSettings settings(SETTINGS_ORGANIZATION, SETTINGS_APPLICATION);
    ViewerAddresses out;
    // Each member still holds its built-in default when it is passed as the fallback.
    out.wayback = storedUrl(settings, WAYBACK_KEY, out.wayback);
    out.gmaps = storedUrl(settings, GMAPS_KEY, out.gmaps);
    return out;
}

QString number(double v)
{
    // The 'f' format keeps small values plain: 0.00001 stays 0.00001 and does not become 1e-05.
    return QString::number(v, 'f', QLocale::FloatingPointShortest);
}

// Longitude comes first: 12.5 and 41.9 give the fragment mapCenter=12.5%2C41.9%2C17.
QUrl waybackUrl(const QUrl &base, double lng, double lat)
{
    QUrl url = base;
    url.setPath(QStringLiteral("/wayback/"));
    url.setQuery(QString());
    // The viewer reads the commas of its fragment percent-encoded.
    url.setFragment(QStringLiteral("mapCenter=") % number(lng) % QStringLiteral("%2C") % number(lat) %
                        QStringLiteral("%2C17"),
                    QUrl::StrictMode);
    return url;
}

QUrl gmapsUrl(const QUrl &base, double lng, double lat)
{
    QUrl url = base;
    url.setPath(QStringLiteral("/maps/search/"));
    url.setFragment(QString());
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("api"), QStringLiteral("1"));
    // Latitude comes first here, unlike the function's arguments: 12.5 and 41.9 give 41.9,12.5.
    query.addQueryItem(QStringLiteral("query"), number(lat) % QLatin1Char(',') % number(lng));
    url.setQuery(query);
    return url;
}

QString copyText(double lng, double lat)
{
    // Fixed decimals pad short values: 41.9 and 12.5 become 41.900000,12.500000.
    return QString::number(lat, 'f', 6) % QLatin1Char(',') % QString::number(lng, 'f', 6);
}

QByteArray cursorKml(double lng, double lat)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.writeStartDocument(QStringLiteral("1.0"));
    w.writeDefaultNamespace(QStringLiteral("http://www.opengis.net/kml/2.2"));
    w.writeStartElement(QStringLiteral("kml"));
    w.writeStartElement(QStringLiteral("Document"));
    w.writeTextElement(QStringLiteral("name"), QStringLiteral("Vexa Cursor"));
    w.writeStartElement(QStringLiteral("LookAt"));
    w.writeTextElement(QStringLiteral("longitude"), number(lng));
    w.writeTextElement(QStringLiteral("latitude"), number(lat));
    w.writeTextElement(QStringLiteral("range"), QStringLiteral("2000"));
    w.writeTextElement(QStringLiteral("tilt"), QStringLiteral("0"));
    w.writeTextElement(QStringLiteral("heading"), QStringLiteral("0"));
    w.writeEndElement(); // LookAt
    w.writeStartElement(QStringLiteral("Placemark"));
    w.writeTextElement(QStringLiteral("name"), QStringLiteral("Cursor"));
    w.writeStartElement(QStringLiteral("Point"));
    // KML wants longitude, latitude, altitude, so 12.5 and 41.9 give 12.5,41.9,0.
    w.writeTextElement(QStringLiteral("coordinates"),
                       number(lng) % QLatin1Char(',') % number(lat) % QStringLiteral(",0"));
    w.writeEndElement(); // Point
    w.writeEndElement(); // Placemark
    w.writeEndElement(); // Document
    w.writeEndElement(); // kml
    w.writeEndDocument();
    return out;
}

QString writeCursorKml(double lng, double lat, QString *error)
{
    // A new file per request, written whole: a viewer may still be reading the previous one.
    static std::atomic<int> serial{0};
    QString path;
    // The process id keeps running instances apart and the serial separates requests within one.
    // The loop skips names already on disk, such as those left by an earlier process with the same
    // id.
    do {
        path = QDir(QDir::tempPath())
                   .filePath(QStringLiteral("vexa_cursor_%1_%2.kml")
                                 .arg(QCoreApplication::applicationPid())
                                 .arg(++serial));
    } while (QFileInfo::exists(path));
    if (const auto err = write_file_atomically(path, cursorKml(lng, lat))) {
        // The empty path is the sign of failure; the text is optional, so a null error pointer is
        // allowed.
        if (error) *error = *err;
        return {};
    }
    return path;
}

} // namespace vexa::outsideviewers
