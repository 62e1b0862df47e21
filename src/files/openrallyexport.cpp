#include "files/openrallyexport.h"

#include "common/atomicfile.h"
#include "common/captionfit.h"
#include "files/openrallyimport.h"
#include "track/racedata.h"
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
#include <QThread>
#include <QXmlStreamWriter>

#include <png.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csetjmp>
#include <thread>
#include <vector>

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
    s.arrow_in = p.noteView().freccia_in;
    s.arrow_out = p.noteView().freccia_out;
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

// The pictures are PNG through libpng with no row filter and fast deflate: they are mostly
// blank, so the files grow little, and the encoder is several times faster than Qt's default
// (adaptive filters at level 6), which made most of an export's time.
void appendPng(png_structp png, png_bytep data, png_size_t length)
{
    static_cast<QByteArray *>(png_get_io_ptr(png))->append(reinterpret_cast<const char *>(data), qsizetype(length));
}

QByteArray encodePng(const QImage &image)
{
    // Three channels for the opaque tulip, one for the black-on-white caption.
    const bool grey = image.format() == QImage::Format_Grayscale8;
    QByteArray out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return out;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return QByteArray();
    }
    png_set_write_fn(png, &out, appendPng, nullptr);
    png_set_IHDR(png, info, png_uint_32(image.width()), png_uint_32(image.height()), 8,
                 grey ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // 96 dpi, whatever the screen (there is none in vexa-cli): the editor and the command line
    // write the same bytes.
    png_set_pHYs(png, info, 3780, 3780, PNG_RESOLUTION_METER);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, 1);
    png_write_info(png, info);
    for (int y = 0; y < image.height(); ++y)
        png_write_row(png, const_cast<png_bytep>(image.constScanLine(y)));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

QString pngDataUri(const QImage &image)
{
    const QImage pixels = image.format() == QImage::Format_Grayscale8 ? image : image.convertToFormat(QImage::Format_RGB888);
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(encodePng(pixels).toBase64());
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

// The caption as the sheet's column shows it: capitals, centred, at the sheet's 18 pt (24 px at
// 96 dpi) where it fits; smaller type down to a floor, then as many lines as it needs, never a
// word cut. A named family and no hinting, so the picture does not depend on the desktop's font
// settings. Black on white, so one grey channel holds it.
QString notesDataUri(const QString &caption)
{
    QFont font(QStringLiteral("Segoe UI"));
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::StyleStrategy(QFont::PreferAntialias | QFont::NoSubpixelAntialias));
    const CaptionFit fit = fit_caption(caption, font, QSizeF(OPENRALLY_NOTES_W, OPENRALLY_NOTES_H),
                                       OPENRALLY_CAPTION_FULL_PX, OPENRALLY_CAPTION_FLOOR_PX, 6.0);
    const QSize size = fit.size.toSize();
    QImage image = blankPicture(size.width(), size.height());
    {
        QPainter p(&image);
        p.setPen(Qt::black);
        draw_caption(p, fit, QRectF(QPointF(0, 0), fit.size));
    }
    return pngDataUri(image.convertToFormat(QImage::Format_Grayscale8));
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

namespace {

// Whether the note has a drawing of its own: a junction, an icon or a road type chosen.
// Until then an imported tulip picture stands for its diagram.
bool hasOwnDrawing(const TrackPoint &p)
{
    const NoteContent &note = p.noteView();
    const bool junction =
        (note.bivio_form == BivioForm::List || note.bivio_form == BivioForm::Single) && !note.bivio.isEmpty();
    return junction || !noteIcons(note).isEmpty() || p.road_type_in != 0 || p.road_type_out != 0;
}

void writeDrawing(QXmlStreamWriter &w, const QString &name, const QString &dataUri)
{
    // Wrapped in CDATA, so readers that do not draw can skip the picture unparsed.
    w.writeStartElement(OPENRALLY_NS, name);
    w.writeCDATA(dataUri);
    w.writeEndElement();
}

// Whole numbers of a race value; nullopt for anything else.
std::optional<qint64> wholeNumber(const QVariant &v)
{
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok || !std::isfinite(d) || d != std::floor(d) || std::abs(d) > 1e15) return std::nullopt;
    return qint64(d);
}

// A waypoint-typed member: name, and open/clear radii in whole metres above 0.
void writeWaypointElement(QXmlStreamWriter &w, const QString &name, const QVariant &value)
{
    const QVariantMap m = value.toMap();
    w.writeStartElement(OPENRALLY_NS, name);
    const QString label = m.value(QStringLiteral("name")).toString();
    if (!label.isEmpty()) w.writeAttribute(QStringLiteral("name"), label);
    for (const char *radius : {"open", "clear"}) {
        const QString key = QString::fromLatin1(radius);
        if (const auto metres = wholeNumber(m.value(key)); metres && *metres > 0)
            w.writeAttribute(key, QString::number(*metres));
    }
    const QString text = m.value(QStringLiteral("text")).toString();
    if (!text.isEmpty()) w.writeCharacters(text);
    w.writeEndElement();
}

void writeNumber(QXmlStreamWriter &w, const QString &name, const QVariant &value, qint64 least)
{
    if (const auto n = wholeNumber(value); n && *n >= least)
        w.writeTextElement(OPENRALLY_NS, name, QString::number(*n));
}

// One waypoint's extensions after distance and cap, in the schema's order.
void writeRaceAndDrawings(QXmlStreamWriter &w, const NoteContent &note, const QString &tulip,
                          const QString &notes)
{
    const QVariantMap &r = note.openrally;
    const auto waypointEl = [&](const char *name) {
        const QString key = QString::fromLatin1(name);
        if (r.contains(key)) writeWaypointElement(w, key, r.value(key));
    };
    const auto marker = [&](const char *name) {
        const QString key = QString::fromLatin1(name);
        if (r.contains(key) && r.value(key).toBool()) w.writeEmptyElement(OPENRALLY_NS, key);
    };
    // The data's danger; the danger icons only where the data sets none.
    if (const int level = race_danger(r))
        w.writeTextElement(OPENRALLY_NS, QStringLiteral("danger"), QString::number(level));
    else if (!r.contains(QStringLiteral("danger")))
        if (const auto icon = danger_level(noteIcons(note)))
            w.writeTextElement(OPENRALLY_NS, QStringLiteral("danger"), QString::number(*icon));
    waypointEl("dss");
    waypointEl("ass");
    waypointEl("dz");
    writeNumber(w, QStringLiteral("speed"), r.value(QStringLiteral("speed")), 1);
    waypointEl("fz");
    for (const char *name : {"wpm", "wpe", "wps", "wpc", "wpv", "wpp", "wpn"})
        waypointEl(name);
    writeDrawing(w, QStringLiteral("tulip"), tulip);
    if (!notes.isEmpty()) writeDrawing(w, QStringLiteral("notes"), notes);
    writeNumber(w, QStringLiteral("stop"), r.value(QStringLiteral("stop")), 0);
    waypointEl("checkpoint");
    writeNumber(w, QStringLiteral("neutralization"), r.value(QStringLiteral("neutralization")), 0);
    waypointEl("fn");
    if (r.contains(QStringLiteral("timecontrol"))) {
        w.writeStartElement(OPENRALLY_NS, QStringLiteral("timecontrol"));
        if (const auto allowed = wholeNumber(r.value(QStringLiteral("timecontrol")).toMap().value(QStringLiteral("allowed"))))
            w.writeAttribute(QStringLiteral("allowed"), QString::number(*allowed));
        w.writeEndElement();
    }
    marker("fuel");
    if (r.contains(QStringLiteral("reset"))) {
        bool ok = false;
        const double km = r.value(QStringLiteral("reset")).toDouble(&ok);
        if (ok && std::isfinite(km) && km >= 0)
            w.writeTextElement(OPENRALLY_NS, QStringLiteral("reset"), fixed_text(km, 2));
    }
    marker("show_coordinates");
    waypointEl("dt");
    waypointEl("ft");
    for (const char *name : {"medical", "helicopter", "police", "fire", "spectators", "media"})
        marker(name);
}

// Gathers the writer's many small pieces into large writes to the file.
class BufferedOutput : public QIODevice
{
public:
    explicit BufferedOutput(QIODevice &target) : m_target(target)
    {
        m_buffer.reserve(CHUNK + 65536);
        open(QIODevice::WriteOnly);
    }
    ~BufferedOutput() override { drain(); }

    void drain()
    {
        if (!m_buffer.isEmpty()) m_target.write(m_buffer);
        m_buffer.clear();
    }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override
    {
        m_buffer.append(data, size);
        if (m_buffer.size() >= CHUNK) drain();
        return size;
    }

private:
    static constexpr qsizetype CHUNK = 1 << 20;
    QIODevice &m_target;
    QByteArray m_buffer;
};

QString noteCaption(const NoteContent &note)
{
    return one_line_text(note.testo.value_or(QString()), CAPTION_MAX_LEN, false).trimmed();
}

// The tulip and caption pictures of a run of notes, drawn by a few threads at once (PNG
// encoding is most of an export's time), each with its own painter and icon cache. A run's
// pictures are all that is held, so the memory stays the same however many notes there are;
// each picture depends on its note alone, so the bytes do not depend on the threads.
class PictureBatch
{
public:
    static constexpr qsizetype SIZE = 256;
    struct Pictures
    {
        QString tulip, notes;
    };

    explicit PictureBatch(const Track &track) : m_track(track)
    {
        m_threads = std::clamp(QThread::idealThreadCount(), 1, 4);
        road_types(); // the shared tables, built before any worker reads them
    }

    void render(const QList<WaypointMetrics> &metrics, qsizetype start, qsizetype end)
    {
        m_pictures.assign(size_t(end - start), Pictures());
        std::atomic<qsizetype> next{start};
        const auto work = [&] {
            IconImageCache cache;
            const TulipPainter painter(cache);
            for (qsizetype k = next++; k < end; k = next++)
                m_pictures[size_t(k - start)] = draw(painter, metrics[k].idx);
        };
        const int helpers = end - start > 8 ? m_threads - 1 : 0;
        std::vector<std::thread> threads;
        threads.reserve(size_t(helpers));
        for (int i = 0; i < helpers; ++i)
            threads.emplace_back(work);
        work();
        for (std::thread &t : threads)
            t.join();
    }

    const Pictures &at(qsizetype i) const { return m_pictures[size_t(i)]; }

private:
    Pictures draw(const TulipPainter &painter, int idx) const
    {
        Pictures out;
        if (idx < 0 || idx >= m_track.size() || !hasPosition(m_track.at(idx))) return out;
        const TrackPoint &p = m_track.at(idx);
        const NoteContent &note = p.noteView();
        const QString imported = note.info.value(OPENRALLY_TULIP_KEY).toString();
        out.tulip = !imported.isEmpty() && !hasOwnDrawing(p) ? imported : tulipDataUri(painter, tulipState(m_track, idx));
        const QString caption = noteCaption(note);
        out.notes = !caption.isEmpty() ? notesDataUri(one_line_text(caption, CAPTION_MAX_LEN, true))
                                       : note.info.value(OPENRALLY_NOTES_KEY).toString();
        return out;
    }

    const Track &m_track;
    int m_threads = 1;
    std::vector<Pictures> m_pictures;
};

} // namespace

void write_openrally_gpx(QIODevice &device, const Track &track, const QString &title)
{
    BufferedOutput out(device);
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(2);
    w.writeStartDocument();
    // The literal prefix `openrally`: at least one reader matches on it.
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

    // A run of notes at a time, their records and pictures: nothing is held for every note.
    WaypointWalk walk(track);
    PictureBatch batch(track);
    QList<WaypointMetrics> metrics;
    metrics.reserve(PictureBatch::SIZE);
    for (;;) {
        metrics.clear();
        for (WaypointMetrics m; metrics.size() < PictureBatch::SIZE && walk.next(m);)
            metrics.append(m);
        if (metrics.isEmpty()) break;
        const qsizetype start = 0, end = metrics.size();
        batch.render(metrics, start, end);
        for (qsizetype k = start; k < end; ++k) {
            const WaypointMetrics &m = metrics[k];
            const int idx = m.idx;
            if (idx < 0 || idx >= track.size()) continue;
            const TrackPoint &p = track.at(idx);
            if (!hasPosition(p)) continue; // a waypoint needs a position
            const QString caption = noteCaption(p.noteView());
            w.writeStartElement(GPX_NS, QStringLiteral("wpt"));
            w.writeAttribute(QStringLiteral("lat"), latitude_string(p.lat_trackpoint));
            w.writeAttribute(QStringLiteral("lon"), longitude_string(p.lon_trackpoint));
            w.writeTextElement(GPX_NS, QStringLiteral("name"), QString::number(m.num));
            // The words as text too, for the readers that show no pictures.
            if (!caption.isEmpty()) w.writeTextElement(GPX_NS, QStringLiteral("desc"), caption);
            w.writeStartElement(GPX_NS, QStringLiteral("extensions"));
            // The odometer as the sheet prints it, so the reader and the paper agree.
            w.writeTextElement(OPENRALLY_NS, QStringLiteral("distance"), fixed_text(m.km_prog, 2));
            if (const auto cap = capDegrees(track, idx))
                w.writeTextElement(OPENRALLY_NS, QStringLiteral("cap"), QString::number(*cap));
            const PictureBatch::Pictures &pictures = batch.at(k - start);
            writeRaceAndDrawings(w, p.noteView(), pictures.tulip, pictures.notes);
            w.writeEndElement(); // extensions
            w.writeEndElement(); // wpt
        }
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
}

QByteArray openrally_gpx(const Track &track, const QString &title)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    write_openrally_gpx(buffer, track, title);
    return out;
}

std::optional<QString> write_openrally_gpx(const QString &path, const Track &track, const QString &title)
{
    // Streamed into the temporary file: the memory does not grow with the document.
    AtomicFileWriter file(path);
    if (const auto err = file.open()) return err;
    write_openrally_gpx(*file.device(), track, title);
    return file.commit();
}

} // namespace vexa
