#include "files/openrallyexport.h"

#include "common/atomicfile.h"
#include "common/coordformat.h"
#include "sheet/iconimagecache.h"
#include "sheet/roadtypes.h"
#include "common/sheetformat.h"
#include "sheet/tulippainter.h"
#include "track/trackmath.h"

#include <QBuffer>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QXmlStreamWriter>

#include <cmath>

namespace vexa {

namespace {

// The sheet's caption limit (the window's TEXT_MAX_LEN).
constexpr int CAPTION_MAX_LEN = 50;

const QList<IconRecord> &noteIcons(const NoteContent &note)
{
    static const QList<IconRecord> none;
    // The same choice as the sheet: `icone`, else the older `icons` name.
    if (note.icone && !note.icone->isEmpty()) return *note.icone;
    if (note.icons) return *note.icons;
    return none;
}

// The state the sheet's canvas holds for the note at idx, without any selection.
TulipState tulipState(const Track &track, int idx)
{
    TulipState s;
    try {
        const BearingPair b = bearing_in_out(track, idx);
        s.b_in = b.first;
        s.b_out = b.second;
    } catch (const BearingError &) {
        // A neighbour without position: an empty diagram, as on the sheet.
    }
    const TrackPoint &p = track.at(idx);
    const RoadStyle &fallback = road_types().first();
    s.style_in = road_style_for(p.road_type_in, fallback);
    s.style_out = road_style_for(p.road_type_out, fallback);
    const NoteContent &note = p.noteView();
    if (note.bivio_form == BivioForm::List ||
        (note.bivio_form == BivioForm::Single && !note.bivio.isEmpty())) {
        s.bivi_lista =
            note.bivio_form == BivioForm::Single ? QList<Junction>{note.bivio.first()} : note.bivio;
        if (!s.bivi_lista->isEmpty()) {
            s.bivio = s.bivi_lista->last();
            s.bivio_pos = int(s.bivi_lista->size()) - 1;
        }
    }
    s.icons = noteIcons(note);
    return s;
}

QImage blankPicture(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    // The resolution stored in the PNG otherwise follows the screen (none in vexa-cli), and the
    // editor and the command line must write the same bytes.
    image.setDotsPerMeterX(3780); // 96 dpi
    image.setDotsPerMeterY(3780);
    image.fill(Qt::white);
    return image;
}

QString pngDataUri(const QImage &image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.convertToFormat(QImage::Format_ARGB32).save(&buffer, "PNG");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}

QString tulipDataUri(const TulipPainter &painter, const TulipState &state)
{
    QImage image = blankPicture(OPENRALLY_TULIP_W, OPENRALLY_TULIP_H);
    {
        QPainter p(&image);
        painter.paint(p, QSizeF(OPENRALLY_TULIP_W, OPENRALLY_TULIP_H), state);
    }
    return pngDataUri(image);
}

// The caption as the sheet's column shows it: capitals, centred, wrapped over at most the two
// lines the sheet gives it, at the sheet's 18 pt (24 px at 96 dpi). A named family and no
// hinting, so the picture does not depend on the desktop's font settings.
QString notesDataUri(const QString &caption)
{
    QImage image = blankPicture(OPENRALLY_NOTES_W, OPENRALLY_NOTES_H);
    if (!caption.isEmpty()) {
        QPainter p(&image);
        QFont font(QStringLiteral("Segoe UI"));
        font.setPixelSize(24);
        font.setHintingPreference(QFont::PreferNoHinting);
        font.setStyleStrategy(QFont::StyleStrategy(QFont::PreferAntialias | QFont::NoSubpixelAntialias));
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(QRectF(6, 0, OPENRALLY_NOTES_W - 12, OPENRALLY_NOTES_H),
                   Qt::AlignCenter | Qt::TextWordWrap, caption);
    }
    return pngDataUri(image);
}

// The heading to show: the header CAP when set, else the bearing to the next point, in whole
// degrees as the sheet rounds them; nullopt at the last point without a header CAP.
std::optional<int> capDegrees(const Track &track, int idx)
{
    const NoteContent &note = track.at(idx).noteView();
    double deg = 0.0;
    if (note.cap_hdr && std::isfinite(*note.cap_hdr)) {
        deg = *note.cap_hdr;
    } else {
        if (idx + 1 >= track.size()) return std::nullopt;
        try {
            deg = bearing_deg(track.at(idx), track.at(idx + 1));
        } catch (const BearingError &) {
            return std::nullopt;
        }
    }
    deg = std::fmod(deg, 360.0);
    if (deg < 0) deg += 360.0;
    return int(round_half_even(deg)); // 0..360: just under 360 rounds up, as on the sheet
}

bool hasPosition(const TrackPoint &p)
{
    return std::isfinite(p.lat_trackpoint) && std::isfinite(p.lon_trackpoint);
}

} // namespace

const QMap<QString, int> &danger_icon_levels()
{
    static const QMap<QString, int> levels{
        {QStringLiteral("a01_pericolo_1.png"), 1},
        {QStringLiteral("a02_pericolo_2.png"), 2},
        {QStringLiteral("a03_pericolo_3.png"), 3},
    };
    return levels;
}

std::optional<int> danger_level(const QList<IconRecord> &icons)
{
    std::optional<int> level;
    for (const IconRecord &icon : icons) {
        const QString name = TulipPainter::base_name(!icon.name.isEmpty()   ? icon.name
                                                     : !icon.file.isEmpty() ? icon.file
                                                                            : icon.path);
        const auto it = danger_icon_levels().constFind(name.toLower());
        if (it != danger_icon_levels().constEnd() && (!level || *it > *level)) level = *it;
    }
    return level;
}

QByteArray openrally_gpx(const Track &track, const QString &title)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(2);
    w.writeStartDocument();
    w.writeNamespace(OPENRALLY_NS, QStringLiteral("openrally"));
    w.writeDefaultNamespace(GPX_NS);
    w.writeStartElement(GPX_NS, QStringLiteral("gpx"));
    w.writeAttribute(QStringLiteral("version"), QStringLiteral("1.1"));
    w.writeAttribute(QStringLiteral("creator"), QStringLiteral("Vexa Editor " VEXA_APP_VERSION));

    w.writeStartElement(GPX_NS, QStringLiteral("metadata"));
    if (!title.trimmed().isEmpty()) w.writeTextElement(GPX_NS, QStringLiteral("name"), title.trimmed());
    w.writeStartElement(GPX_NS, QStringLiteral("extensions"));
    w.writeTextElement(OPENRALLY_NS, QStringLiteral("units"), QStringLiteral("metric"));
    w.writeTextElement(OPENRALLY_NS, QStringLiteral("distance"), fixed_text(total_km(track), 2));
    w.writeEndElement(); // extensions
    w.writeEndElement(); // metadata

    IconImageCache cache;
    const TulipPainter painter(cache);
    for (const WaypointMetrics &m : compute_waypoint_metrics(track)) {
        const int idx = m.idx;
        if (idx < 0 || idx >= track.size()) continue;
        const TrackPoint &p = track.at(idx);
        if (!hasPosition(p)) continue; // a waypoint needs a position
        const NoteContent &note = p.noteView();
        w.writeStartElement(GPX_NS, QStringLiteral("wpt"));
        w.writeAttribute(QStringLiteral("lat"), latitude_string(p.lat_trackpoint));
        w.writeAttribute(QStringLiteral("lon"), longitude_string(p.lon_trackpoint));
        w.writeTextElement(GPX_NS, QStringLiteral("name"), QString::number(m.num));
        w.writeStartElement(GPX_NS, QStringLiteral("extensions"));
        // The odometer as the sheet prints it, so the reader and the paper agree.
        w.writeTextElement(OPENRALLY_NS, QStringLiteral("distance"), fixed_text(m.km_prog, 2));
        if (const auto cap = capDegrees(track, idx))
            w.writeTextElement(OPENRALLY_NS, QStringLiteral("cap"), QString::number(*cap));
        w.writeTextElement(OPENRALLY_NS, QStringLiteral("tulip"),
                           tulipDataUri(painter, tulipState(track, idx)));
        w.writeTextElement(
            OPENRALLY_NS, QStringLiteral("notes"),
            notesDataUri(one_line_text(note.testo.value_or(QString()), CAPTION_MAX_LEN, true)));
        if (const auto level = danger_level(noteIcons(note)))
            w.writeTextElement(OPENRALLY_NS, QStringLiteral("danger"), QString::number(*level));
        w.writeEndElement(); // extensions
        w.writeEndElement(); // wpt
    }

    w.writeStartElement(GPX_NS, QStringLiteral("trk"));
    if (!title.trimmed().isEmpty()) w.writeTextElement(GPX_NS, QStringLiteral("name"), title.trimmed());
    w.writeStartElement(GPX_NS, QStringLiteral("trkseg"));
    for (const TrackPoint &p : track) {
        if (!hasPosition(p)) continue;
        w.writeEmptyElement(GPX_NS, QStringLiteral("trkpt"));
        w.writeAttribute(QStringLiteral("lat"), latitude_string(p.lat_trackpoint));
        w.writeAttribute(QStringLiteral("lon"), longitude_string(p.lon_trackpoint));
    }
    w.writeEndElement(); // trkseg
    w.writeEndElement(); // trk
    w.writeEndElement(); // gpx
    w.writeEndDocument();
    return out;
}

std::optional<QString> write_openrally_gpx(const QString &path, const Track &track, const QString &title)
{
    if (const auto err = write_file_atomically(path, openrally_gpx(track, title)))
        return *err; // the writer's text names the path already
    return std::nullopt;
}

} // namespace vexa
