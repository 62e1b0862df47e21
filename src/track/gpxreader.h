#pragma once

#include "track/geopos.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

class QIODevice;

namespace vexa {

// One `wpt` of a GPX file: its position and the trimmed texts of its first `name`, `time`
// and `desc` children ("" when missing).
struct GpxWaypoint
{
    double lat = 0.0;
    double lon = 0.0;
    QString name;
    QString time;
    QString desc;
};

// What a GPX file holds for the importer. An entry whose lat/lon could not be read (or is not
// a possible position) holds NaN, and the first such problem of each kind is described in the
// error texts; the importer refuses the file then.
struct GpxData
{
    QString creator; // the root's `creator` attribute, as written
    GeoPosList trackPoints;
    QList<GpxWaypoint> waypoints;
    QString trackPointError; // first `trkpt` without a readable lat/lon; empty when none
    QString waypointError;   // first `wpt` without a readable lat/lon; empty when none
};

// Streaming GPX reader over expat. Namespace-aware: the root element's namespace (GPX 1.1,
// 1.0, or none) is the one looked up; elements of other namespaces are ignored. Every `trkpt`
// anywhere under the root is read in document order (all tracks and segments joined), every
// `wpt` likewise; routes are not read. The encoding comes from the file's own declaration.
// Entity expansion and nesting depth are bounded, so hostile files fail fast.
class GpxReader
{
public:
    enum class Error
    {
        None,
        Unreadable, // the file could not be opened or read
        Malformed,  // not well-formed XML (or beyond the reader's limits)
    };

    // Deepest element nesting accepted; GPX files need a dozen levels.
    static constexpr int MAX_DEPTH = 1000;

    GpxReader();
    ~GpxReader();
    GpxReader(const GpxReader &) = delete;
    GpxReader &operator=(const GpxReader &) = delete;

    bool readFile(const QString &path);
    bool readDevice(QIODevice &device);
    bool readBytes(const QByteArray &bytes);

    Error error() const { return m_error; }
    // For Malformed: the parser's message with its position ("mismatched tag: line 39,
    // column 4"); for Unreadable: the system's reason.
    QString errorString() const { return m_errorString; }
    int errorLine() const { return m_errorLine; }

    // The common file (UTF-8, no DTD, plain names) is read by a fast scanner; anything else,
    // and every fault, by expat. Off: expat only (tests compare the two).
    void setFastPathEnabled(bool on) { m_fastPath = on; }
    // Whether the last successful read was the fast scanner's.
    bool usedFastPath() const { return m_usedFastPath; }

    const GpxData &data() const { return m_data; }
    GpxData takeData() { return std::move(m_data); }

private:
    class Parser;
    std::unique_ptr<Parser> m_parser;
    GpxData m_data;
    Error m_error = Error::None;
    QString m_errorString;
    int m_errorLine = 0;
    bool m_fastPath = true;
    bool m_usedFastPath = false;
};

} // namespace vexa
