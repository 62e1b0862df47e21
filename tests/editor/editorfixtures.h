#pragma once

// The editor tests' shared helpers, none needing widgets: file bytes, a picture's ink, and a
// small roadbook with everything an export carries (captions, a header CAP, junction branches
// as a list and a single record, a danger icon and a plain icon).

#include "track/trackmath.h"
#include "track/trackpoint.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>

namespace vexa::test {

// The file's bytes; empty when it cannot be read.
inline QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// How many pixels are dark: enough to tell a drawn picture from a blank one.
inline int darkPixels(const QImage &image)
{
    int n = 0;
    const QImage img = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += qGray(img.pixel(x, y)) < 128;
    return n;
}

// An icon picture `name` in `folder`; returns its path.
inline QString makeIcon(const QString &folder, const QString &name, const QColor &colour)
{
    QDir().mkpath(folder);
    QImage img(40, 40, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setBrush(colour);
    p.drawEllipse(4, 4, 32, 32);
    p.end();
    const QString path = QDir(folder).filePath(name);
    img.save(path, "PNG");
    return path;
}

// The small roadbook above, its icons drawn into `iconFolder`.
inline Track richTrack(const QString &iconFolder)
{
    Track t;
    const double pts[][2] = {{45.0, 7.0},      {45.002, 7.001},  {45.004, 7.004}, {45.006, 7.004},
                             {45.008, 7.0065}, {45.0095, 7.009}, {45.011, 7.0092}};
    for (int i = 0; i < 7; ++i) {
        TrackPoint p;
        p.indice = i;
        p.lat_trackpoint = pts[i][0];
        p.lon_trackpoint = pts[i][1];
        p.waypoint_nota = nullValue();
        t.append(p);
    }
    const auto note = [&](int idx) -> NoteContent & {
        t[idx].waypoint_nota = 1;
        return t[idx].note();
    };
    note(0).testo = QStringLiteral("Partenza");
    NoteContent &n2 = note(2);
    n2.testo = QStringLiteral("bivio a dx, attenzione ß");
    n2.bivio_form = BivioForm::List;
    n2.bivio = {Junction{{0, 0}, {40, -30}, 3.0, 3}, Junction{{0, 10}, {-45, 5}, 2.0, std::nullopt}};
    IconRecord danger;
    danger.file = makeIcon(iconFolder, QStringLiteral("a02_pericolo_2.png"), Qt::red);
    danger.name = QStringLiteral("a02_pericolo_2.png");
    danger.pos = QPointF(-60, -50);
    IconRecord plain;
    plain.file = makeIcon(iconFolder, QStringLiteral("t05_guado.png"), Qt::blue);
    plain.name = QStringLiteral("t05_guado.png");
    plain.angle = 30;
    plain.flipX = true;
    n2.icone = QList<IconRecord>{danger, plain};
    t[2].road_type_out = 3;
    NoteContent &n4 = note(4);
    n4.cap_hdr = 359.7; // shown as 360º on the sheet
    n4.bivio_form = BivioForm::Single;
    n4.bivio = {Junction{{0, 0}, {-30, -40}, 2.0, 4}};
    note(6).testo = QString();
    rinumera_waypoints(t);
    return t;
}

} // namespace vexa::test
