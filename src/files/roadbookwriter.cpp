/*
 * Turns a track and the window's fields into the JSON text of a roadbook and writes it to disk.
 * Metrics computed from the track decide which points get a note; each note is a small JSON tree
 * made of its point's data, its stored content and freshly computed bearings. The head and the
 * notes go through dump_json, while the coordinates are appended as text to the same buffer.
 * Saving wraps building and writing together, so a standard exception in either comes back as a
 * status text.
 */
#include "files/roadbookwriter.h"

#include "common/catalogue.h"
#include "common/atomicfile.h"
#include "files/jsonwriter.h"
#include "track/importedpictures.h"
#include "files/racejson.h"
#include "track/slug.h"
#include "track/trackmath.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>
#include <exception>

namespace vexa {

using Json = nlohmann::ordered_json;

namespace {

// JSON has no form for NaN or infinity, so such a number becomes null.
Json real(double v)
{
    return std::isfinite(v) ? Json(v) : Json(nullptr);
}

Json optionalReal(const std::optional<double> &v)
{
    return v ? real(*v) : Json(nullptr);
}

Json pair(const QPointF &p)
{
    return Json::array({real(p.x()), real(p.y())});
}

Json junction(const Junction &j)
{
    // ordered_json keeps members in the order they are first assigned, so the order of these lines
    // is the order in the file. An unset `rt` is left out, not written as null.
    Json o = Json::object();
    o["pivot"] = pair(j.pivot);
    o["punta"] = pair(j.punta);
    o["th"] = real(j.th);
    if (j.rt) o["rt"] = *j.rt;
    return o;
}

// The recorded form picks the shape: null, one object or an array. An empty list gives null under
// Single but [] under List, and Single writes the first junction even if more are held.
Json bivio(const NoteContent &c)
{
    switch (c.bivio_form) {
    case BivioForm::Absent:
    case BivioForm::Null:
        return nullptr;
    case BivioForm::Single:
        return c.bivio.isEmpty() ? Json(nullptr) : junction(c.bivio.first());
    case BivioForm::List: {
        Json a = Json::array();
        for (const Junction &j : c.bivio)
            a.push_back(junction(j));
        return a;
    }
    }
    return nullptr;
}

// The file name alone: whatever follows the last slash or backslash.
QString lastComponent(const QString &path)
{
    // lastIndexOf gives -1 when nothing is found, so a bare name has cut = -1 and mid(0) returns
    // it whole. In `C:\img\a.png` the last backslash is at 6, and mid(7) leaves `a.png`.
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

// An absolute path counts when that file exists; anything else must be resolved by the icon
// library from its bare name.
bool imageFindable(const QString &source, const QString &name, const IconLibrary &icons)
{
    const QFileInfo at(source);
    if (at.isAbsolute() && at.isFile()) return true;
    return icons.resolve(name).has_value();
}

Json storedIcons(const NoteContent &c, const IconLibrary &icons)
{
    Json out = Json::array();
    // `icone` wins whenever it is set, even with an empty list; `icons` is read when `icone` is
    // unset.
    const QList<IconRecord> *list = c.icone ? &*c.icone : (c.icons ? &*c.icons : nullptr);
    if (!list) return out;
    for (const IconRecord &icon : *list) {
        const QString source = icon.file.isEmpty() ? icon.path : icon.file;
        const QString name = lastComponent(source);
        if (name.isEmpty() || !imageFindable(source, name, icons)) continue;
        Json o = Json::object();
        o["file"] = QString(QStringLiteral("icons/") + name).toStdString();
        o["angle"] = real(icon.angle);
        o["size"] = icon.size;
        o["flipX"] = icon.flipX;
        if (icon.pos) o["pos"] = pair(*icon.pos);
        o["name"] = name.toStdString();
        if (!icon.path.isEmpty()) o["path"] = icon.path.toStdString();
        out.push_back(std::move(o));
    }
    return out;
}

// Position of the point whose `indice` is idx; equal under the track invariants.
qsizetype positionOf(const Track &track, int idx)
{
    // Tries the slot idx itself first, which avoids the scan below for each note of a long track.
    if (idx >= 0 && idx < track.size() && track[idx].indice == idx) return idx;
    for (qsizetype i = 0; i < track.size(); ++i)
        if (track[i].indice == idx) return i;
    return -1;
}

// The caller must have checked that m.idx is in the track: a position of -1 would index out of
// range here.
Json note(const Track &track, const WaypointMetrics &m, const IconLibrary &icons)
{
    const qsizetype pos = positionOf(track, m.idx);
    const TrackPoint &p = track[pos];
    const NoteContent &c = p.noteView();

    // Bearing to the next point. It stays unset, and is written as null, at the last point or when
    // bearing_deg throws.
    std::optional<double> capSmall;
    if (pos + 1 < track.size()) {
        try {
            capSmall = bearing_deg(p, track[pos + 1]);
        } catch (const BearingError &) {
        }
    }
    BearingPair inOut;
    try {
        inOut = drawn_bearing_in_out(track, static_cast<int>(pos));
    } catch (const BearingError &) {
    }

    Json o = Json::object();
    o["num"] = m.num;
    o["idx"] = m.idx;
    o["km_prog"] = real(m.km_prog);
    o["km_parz"] = real(m.km_parz);
    o["lat"] = real(p.lat_trackpoint);
    o["lon"] = real(p.lon_trackpoint);
    o["testo"] = c.testo.value_or(QString()).toStdString();
    o["cap_hdr"] = optionalReal(c.cap_hdr);
    o["cap_km"] = optionalReal(c.cap_km);
    o["cap_small"] = optionalReal(capSmall);
    o["hide_cap_btm"] = c.hide_cap_btm;
    o["bearing_in"] = optionalReal(inOut.first);
    o["bearing_out"] = optionalReal(inOut.second);
    o["road_type_in"] = p.road_type_in;
    o["road_type_out"] = p.road_type_out;
    o["bivio"] = bivio(c);
    o["icons"] = storedIcons(c, icons);
    // Pictures an OpenRally file gave the note, kept for its next export.
    for (const QString &key : {OPENRALLY_TULIP_KEY, OPENRALLY_NOTES_KEY})
        if (const QString uri = c.info.value(key).toString(); !uri.isEmpty())
            o[key.toStdString()] = uri.toStdString();
    // Only notes whose arrows were turned by hand carry the key: older documents stay as
    // they were.
    if (c.freccia_in || c.freccia_out) {
        // One turned arrow is enough to write both members: with freccia_in 45 and freccia_out
        // unset, the result is in 45, out null.
        Json arrows = Json::object();
        arrows["in"] = optionalReal(c.freccia_in);
        arrows["out"] = optionalReal(c.freccia_out);
        o["frecce"] = arrows;
    }
    if (!c.openrally.isEmpty()) o["openrally"] = race_to_json(c.openrally);
    return o;
}

} // namespace

QByteArray roadbook_document(const Track &track, const RoadbookMeta &meta, const IconLibrary &icons)
{
    const QList<WaypointMetrics> metrics = compute_waypoint_metrics(track);

    Json notes = Json::array();
    for (const WaypointMetrics &m : metrics)
        if (positionOf(track, m.idx) >= 0) notes.push_back(note(track, m, icons));

    Json head = Json::object();
    head["titolo"] = meta.titolo.trimmed().toStdString();
    head["km_totali"] = QString::number(total_km(track), 'f', 2).toStdString();
    // Counts the notes really written, so metrics whose point was not found above are not
    // included.
    head["note_count"] = notes.size();
    if (!meta.logo_path.trimmed().isEmpty()) head["logo_path"] = meta.logo_path.toStdString();

    // The same layout as dump_json gives the whole document; the track, nearly all of a big
    // roadbook, is written straight out rather than as a million small JSON objects.
    std::string out;
    out.reserve(static_cast<size_t>(track.size()) * 64 + 4096);
    out += "{\n  \"meta\": ";
    out += dump_json(head, 1);
    out += ",\n  \"notes\": ";
    out += dump_json(notes, 1);
    out += ",\n  \"track\": ";
    bool first = true;
    for (const TrackPoint &p : track) {
        // Leaves out the whole point when either coordinate is not finite, so no half position
        // gets written.
        if (!std::isfinite(p.lat_trackpoint) || !std::isfinite(p.lon_trackpoint)) continue;
        // The opening bracket is written with the first usable point, so `first` still being true
        // after the loop means that nothing was written and `[]` is needed.
        out += first ? "[\n    {\n      \"lat\": " : ",\n    {\n      \"lat\": ";
        first = false;
        append_real(out, p.lat_trackpoint);
        out += ",\n      \"lon\": ";
        append_real(out, p.lon_trackpoint);
        out += "\n    }";
    }
    out += first ? "[]" : "\n  ]";
    out += "\n}";
    return QByteArray(out.data(), static_cast<qsizetype>(out.size()));
}

SaveResult save_roadbook_file(const QString &path, const Track &track, const RoadbookMeta &meta,
                              const IconLibrary &icons)
{
    std::optional<QString> err;
    // The document is built before write_file_atomically is entered, so an exception while
    // building leaves the file at `path` untouched.
    try {
        err = write_file_atomically(path, roadbook_document(track, meta, icons));
    } catch (const std::exception &e) {
        err = QString::fromUtf8(e.what());
    }
    if (err) return {false, t(QStringLiteral("error.save"), {{QStringLiteral("err"), *err}})};
    return {true, t(QStringLiteral("status.roadbook_saved"))};
}

QString proposed_roadbook_path(const QString &title, const QString &lastRoadbookPath)
{
    // The folder is taken from the path's text, so the last document need not exist any more:
    // `/a/b/old.json` gives `/a/b`.
    const QString folder =
        lastRoadbookPath.isEmpty() ? QDir::currentPath() : QFileInfo(lastRoadbookPath).absolutePath();
    return QDir(folder).filePath(slug(title) + QStringLiteral(".json"));
}

} // namespace vexa
