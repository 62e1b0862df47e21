#pragma once

// Recorder packs built by the tests themselves: a straight track heading east, GPX and
// voice-note JSON written here, recordings made by ffmpeg from a sine tone.

#include "track/geopos.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

namespace vexa::test {

constexpr double PACK_LAT = 45.0;
constexpr double PACK_LON = 7.0;
// Degrees of longitude for one metre east at PACK_LAT (local frame, R = 6 371 000 m).
double lonPerMetre();
double latPerMetre();

// n points 20 m apart heading east from (PACK_LAT, PACK_LON).
GeoPosList straightTrack(int n, double spacing_m = 20.0);
// The position `east_m` east and `north_m` north of the start.
GeoPos offset(double east_m, double north_m);

struct FixtureWpt
{
    GeoPos pos;
    QString name;
    QString desc;
    QString time;
};

QByteArray gpxBytes(const GeoPosList &track, const QList<FixtureWpt> &wpts = {});
// A voice-note list with the right `formato` unless another is given.
QByteArray notesJson(const QVariantList &notes,
                     const QVariant &formato = QStringLiteral("Vexa Recorder Audio Notes"));
QVariantMap note(int numero, const QString &file, GeoPos at = {}, double start = 0.0);

// An AAC recording (.m4a) of a sine tone; made once per process. Empty when ffmpeg failed.
QByteArray m4aRecording();

using Members = QList<QPair<QString, QByteArray>>;
// Writes a ZIP (deflate) with the members in order; a name ending in "/" is a folder.
bool writeZip(const QString &path, const Members &members);
// Rewrites the declared uncompressed size of `member` in both its headers.
bool patchDeclaredSize(const QString &zipPath, const QString &member, quint32 size);

} // namespace vexa::test
