#pragma once

#include "track/boxmessage.h"
#include "track/importedpictures.h"
#include "track/trackpoint.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// Reading an OpenRally GPX v1.0.3 roadbook back into a track with its notes: the track from
// the program's own GPX reader, one note per waypoint, the captions, CAPs, race data and the
// tulip and caption pictures. Core only, so the editor and `vexa-cli openrally-to-roadbook`
// give the same roadbook and the same refusals.
namespace vexa {

// Limits a hostile file meets before it costs memory or time.
constexpr int OPENRALLY_MAX_WAYPOINTS = 100000;
constexpr qint64 OPENRALLY_MAX_PICTURE_BYTES = 5 * 1024 * 1024; // each picture, decoded
constexpr qint64 OPENRALLY_MAX_FILE_BYTES = qint64(1) << 30;
// A waypoint whose nearest point is taken goes to the nearest free point this close.
constexpr double OPENRALLY_SHARE_RADIUS_M = 30.0;
// A file odometer further than this fraction from the track's own is reported.
constexpr double OPENRALLY_DISTANCE_TOLERANCE = 0.02;


struct OpenRallyImportResult
{
    bool ok = false;
    BoxMessage failure; // on refusal; the caller's roadbook stays as it was

    Track track;
    QString sourceName; // file name without folder and extension
    QString title;      // the metadata name; empty when the file has none
    int notes = 0;
    int captionsCut = 0;   // captions cut to the sheet's limit
    int captionControlsRemoved = 0; // control characters left out of the captions
    QString distanceGap;   // the one report of a file odometer that disagrees; empty when none
    QString statusAction;  // for the action form of the status line
};

// Whether the file's root element is a GPX one declaring the OpenRally namespace (any
// version). Reads only the head of the file; used to route dropped and recent files.
bool declares_openrally(const QString &path);

OpenRallyImportResult import_openrally_file(const QString &path);
OpenRallyImportResult import_openrally_bytes(const QByteArray &bytes, const QString &sourceName);

// A picture as the importer keeps it: a PNG or SVG data address, or raw SVG text turned into
// one. The failure text, or nullopt with `out` set. Pictures are decoded only as images:
// never opened as files or fetched as links.
std::optional<QString> accept_openrally_picture(const QString &text, QString &out);

} // namespace vexa
