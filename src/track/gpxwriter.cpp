/*
 * Turns a track into GPX text and saves it, and works out the name and the refusal shown around an
 * export. gpx_document() builds the whole document in memory, passing over the points twice: first
 * for the notes as waypoints, then for the track itself. write_gpx_file() hands that text to the
 * atomic writer and words the failure box. The remaining functions depend only on their arguments,
 * apart from the working folder used when no roadbook path is given.
 */
#include "track/gpxwriter.h"

#include "common/atomicfile.h"
#include "common/coordformat.h"

#include "track/slug.h"

#include <QDir>
#include <QFileInfo>

#include <charconv>
#include <cmath>

namespace vexa {

namespace {

// Shared by waypoints and track points, so a note and its track point carry identical coordinate
// text.
void appendLatLon(QByteArray &out, const TrackPoint &p)
{
    out.append(" lat=\"");
    out.append(latitude_text(p.lat_trackpoint));
    out.append("\" lon=\"");
    out.append(longitude_text(p.lon_trackpoint));
    out.append('"');
}

// Works on UTF-8 bytes: those of a multi-byte character are all above the ASCII range and cannot
// be mistaken for one of the three. Quotes stay as they are, so the result is fit for element
// content, not for an attribute value.
QByteArray escapeText(const QString &text)
{
    QByteArray out;
    for (const char c : text.toUtf8()) {
        switch (c) {
        case '&':
            out.append("&amp;");
            break;
        case '<':
            out.append("&lt;");
            break;
        case '>':
            out.append("&gt;");
            break;
        default:
            out.append(c);
            break;
        }
    }
    return out;
}

bool hasPosition(const TrackPoint &p)
{
    return std::isfinite(p.lat_trackpoint) && std::isfinite(p.lon_trackpoint);
}

} // namespace

QByteArray gpx_document(const Track &track, const QString &trackName)
{
    QByteArray out;
    // Only a starting capacity to limit regrowth; long names or many notes still make the array
    // grow.
    out.reserve(120 + track.size() * 48);
    out.append("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<gpx version=\"1.1\" creator=\"Vexa Editor\" xmlns=\"http://www.topografix.com/GPX/1/1\">");
    for (const TrackPoint &p : track) {
        // A note is written here and again as a track point below, so the track keeps its full
        // shape.
        if (!p.isNote() || !hasPosition(p)) continue;
        out.append("<wpt");
        appendLatLon(out, p);
        out.append("><name>");
        out.append(escapeText(p.waypoint_nota.toString()));
        out.append("</name></wpt>");
    }
    out.append("<trk><name>");
    out.append(escapeText(trackName.isEmpty() ? QStringLiteral("traccia") : trackName));
    out.append("</name><trkseg>");
    for (const TrackPoint &p : track) {
        // A skipped point leaves no break: its neighbours follow each other in the same segment.
        if (!hasPosition(p)) continue;
        out.append("<trkpt");
        appendLatLon(out, p);
        out.append("/>");
    }
    out.append("</trkseg></trk></gpx>\n");
    return out;
}

std::optional<BoxMessage> write_gpx_file(const QString &path, const Track &track, const QString &trackName)
{
    AtomicFileWriter file(path);
    if (!file.open() && file.write(gpx_document(track, trackName)) && !file.commit()) return std::nullopt;
    const QString reason = file.reason();
    return BoxMessage{BoxMessage::Icon::Critical, QStringLiteral("Salva traccia GPX"),
                      QStringLiteral("Impossibile salvare il file GPX:\n") + QDir::toNativeSeparators(path) +
                          QLatin1Char('\n') + reason};
}

QString proposed_gpx_path(const QString &lastRoadbookPath, const QString &title, const QString &nome_file_gpx)
{
    const QString folder =
        lastRoadbookPath.isEmpty() ? QDir::currentPath() : QFileInfo(lastRoadbookPath).absolutePath();
    // Trimmed before the test, so a title of blanks falls through to the source name, and to the
    // fixed word when that is empty too.
    QString base = title.trimmed();
    if (base.isEmpty()) base = nome_file_gpx;
    if (base.isEmpty()) base = QStringLiteral("traccia");
    return QDir(folder).filePath(slug(base) + QStringLiteral(".gpx"));
}

QString with_gpx_suffix(const QString &path)
{
    // Only the very end counts: "giro.GPX" stays as it is, while "giro.gpx.txt" gets the suffix
    // added.
    if (path.endsWith(QLatin1String(".gpx"), Qt::CaseInsensitive)) return path;
    return path + QStringLiteral(".gpx");
}

std::optional<BoxMessage> gpx_export_refusal(const Track &track)
{
    if (track.size() >= 2) return std::nullopt;
    return BoxMessage{BoxMessage::Icon::Warning, QStringLiteral("Nessuna traccia"),
                      QStringLiteral("Carica prima una traccia.")};
}

} // namespace vexa
