/*
 * Lays out positions in metres around a fixed start, turns them into GPX text and voice-note JSON,
 * and writes such bytes as the members of a ZIP. Data runs one way: offset feeds straightTrack,
 * their positions go through gpxBytes or note and notesJson, and writeZip puts the results on
 * disk. patchDeclaredSize comes last, since it edits a finished archive in place. The one state
 * kept between calls is the cached recording in m4aRecording.
 */
#include "packfixture.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <zip.h>

#include <cmath>

namespace vexa::test {

namespace {
constexpr double R_M = 6371000.0;
constexpr double DEG = M_PI / 180.0;
} // namespace

// A degree of longitude shrinks with the cosine of the latitude. At 45 degrees one metre east is
// about 1.27e-5 degrees, against about 8.99e-6 for one metre north.
double lonPerMetre()
{
    return 1.0 / (DEG * std::cos(PACK_LAT * DEG) * R_M);
}

double latPerMetre()
{
    return 1.0 / (DEG * R_M);
}

// Uses the scale at PACK_LAT for every position, so it holds for short distances around the start,
// not for long ones.
GeoPos offset(double east_m, double north_m)
{
    return {PACK_LAT + north_m * latPerMetre(), PACK_LON + east_m * lonPerMetre()};
}

GeoPosList straightTrack(int n, double spacing_m)
{
    GeoPosList out;
    for (int i = 0; i < n; ++i)
        out.append(offset(i * spacing_m, 0.0));
    return out;
}

QByteArray gpxBytes(const GeoPosList &track, const QList<FixtureWpt> &wpts)
{
    QByteArray out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<gpx version=\"1.1\" creator=\"Vexa Recorder\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n";
    for (const FixtureWpt &w : wpts) {
        // Nine decimals keep the rounding near a tenth of a millimetre, far below the metre-sized
        // offsets the tests use. Names and descriptions go in unescaped, so callers must pass text
        // without XML markup characters.
        out += "<wpt lat=\"" + QByteArray::number(w.pos.lat, 'f', 9) + "\" lon=\"" +
               QByteArray::number(w.pos.lon, 'f', 9) + "\">";
        // A null string leaves the element out, while an empty but non-null one writes an empty
        // element.
        if (!w.name.isNull()) out += "<name>" + w.name.toUtf8() + "</name>";
        if (!w.desc.isNull()) out += "<desc>" + w.desc.toUtf8() + "</desc>";
        if (!w.time.isNull()) out += "<time>" + w.time.toUtf8() + "</time>";
        out += "</wpt>\n";
    }
    out += "<trk><trkseg>\n";
    for (const GeoPos &p : track)
        out += "<trkpt lat=\"" + QByteArray::number(p.lat, 'f', 9) + "\" lon=\"" +
               QByteArray::number(p.lon, 'f', 9) + "\"/>\n";
    out += "</trkseg></trk>\n</gpx>\n";
    return out;
}

// Writes a value by recursion through maps and lists. Map keys come out sorted, because
// QVariantMap is ordered, and a type without its own case is written as a quoted string.
static QByteArray jsonValue(const QVariant &v)
{
    if (!v.isValid() || v.isNull()) return "null";
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? "true" : "false";
    case QMetaType::Int:
    case QMetaType::LongLong:
        return QByteArray::number(v.toLongLong());
    case QMetaType::Double:
        // Seventeen significant digits let a double read back unchanged, so tests can compare it
        // with the number they put in.
        return QByteArray::number(v.toDouble(), 'g', 17);
    case QMetaType::QVariantMap: {
        QByteArray out = "{";
        const QVariantMap m = v.toMap();
        for (auto it = m.cbegin(); it != m.cend(); ++it) {
            // A size above one means something already follows the opening bracket, so a comma is
            // due. The list branch uses the same test.
            if (out.size() > 1) out += ',';
            out += jsonValue(it.key()) + ':' + jsonValue(it.value());
        }
        return out + '}';
    }
    case QMetaType::QVariantList: {
        QByteArray out = "[";
        for (const QVariant &e : v.toList()) {
            if (out.size() > 1) out += ',';
            out += jsonValue(e);
        }
        return out + ']';
    }
    default: {
        QByteArray s = v.toString().toUtf8();
        // Backslashes go first; otherwise the ones added before quotes would be doubled and the
        // quote would end the string early.
        s.replace('\\', "\\\\").replace('"', "\\\"");
        return '"' + s + '"';
    }
    }
}

QByteArray notesJson(const QVariantList &notes, const QVariant &formato)
{
    QVariantMap root;
    // An invalid QVariant drops the key altogether, which is how a test builds a list with no
    // formato.
    if (formato.isValid()) root.insert(QStringLiteral("formato"), formato);
    root.insert(QStringLiteral("note"), notes);
    return jsonValue(root);
}

QVariantMap note(int numero, const QString &file, GeoPos at, double start)
{
    QVariantMap n;
    n.insert(QStringLiteral("numero"), numero);
    n.insert(QStringLiteral("nome"), QStringLiteral("Nota %1").arg(numero));
    if (!file.isNull()) n.insert(QStringLiteral("file_audio"), file);
    n.insert(QStringLiteral("timestamp_inizio"), start);
    n.insert(QStringLiteral("timestamp_fine"), start + 2.0);
    n.insert(QStringLiteral("precisione_m"), 4.5);
    n.insert(QStringLiteral("latitudine"), at.lat);
    n.insert(QStringLiteral("longitudine"), at.lon);
    return n;
}

QByteArray m4aRecording()
{
    // The lambda runs on the first call and its result is kept, an empty one included, so a failed
    // run is not tried again in the same process.
    static const QByteArray bytes = [] {
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("tone.m4a"));
        QProcess p;
        p.start(QStringLiteral("ffmpeg"),
                {QStringLiteral("-y"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                 QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                 QStringLiteral("sine=frequency=440:duration=1"), QStringLiteral("-c:a"),
                 QStringLiteral("aac"), QStringLiteral("-b:a"), QStringLiteral("64k"), out});
        // An ffmpeg that cannot start, takes over a minute or exits with an error gives empty
        // bytes.
        if (!p.waitForFinished(60000) || p.exitCode() != 0) return QByteArray();
        QFile f(out);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    return bytes;
}

bool writeZip(const QString &path, const Members &members)
{
    int code = 0;
    // Truncating means a path used before starts again as an empty archive instead of gaining
    // members.
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!z) return false;
    for (const auto &[name, bytes] : members) {
        const QByteArray n = name.toUtf8();
        if (name.endsWith(QLatin1Char('/'))) {
            if (zip_dir_add(z, n.constData(), ZIP_FL_ENC_UTF_8) < 0) return zip_discard(z), false;
            continue;
        }
        // libzip reads the buffer at close; the copy lives until then.
        void *copy = malloc(size_t(std::max<qsizetype>(bytes.size(), 1)));
        memcpy(copy, bytes.constData(), size_t(bytes.size()));
        // The last argument hands the buffer to libzip, which frees it with the source. Until
        // zip_file_add succeeds the source still belongs to this function, hence the explicit free
        // when idx is negative.
        zip_source_t *src = zip_source_buffer(z, copy, zip_uint64_t(bytes.size()), 1);
        const zip_int64_t idx = zip_file_add(z, n.constData(), src, ZIP_FL_ENC_UTF_8);
        if (idx < 0) {
            zip_source_free(src);
            zip_discard(z);
            return false;
        }
        zip_set_file_compression(z, zip_uint64_t(idx), ZIP_CM_DEFLATE, 0);
    }
    // The members are compressed and written here, so a disk error shows up in this result and not
    // in the loop.
    return zip_close(z) == 0;
}

bool patchDeclaredSize(const QString &zipPath, const QString &member, quint32 size)
{
    QFile f(zipPath);
    if (!f.open(QIODevice::ReadWrite)) return false;
    QByteArray data = f.readAll();
    const QByteArray name = member.toUtf8();
    // ZIP numbers are little-endian: 0xFFFFFFF0 is stored as F0 FF FF FF.
    const auto put32 = [&data](qsizetype at, quint32 v) {
        for (int k = 0; k < 4; ++k)
            data[at + k] = char((v >> (8 * k)) & 0xff);
    };
    const auto get16 = [&data](qsizetype at) {
        return int(quint8(data[at])) | (int(quint8(data[at + 1])) << 8);
    };
    int patched = 0;
    // A central directory header has 46 fixed bytes, so this bound keeps the fixed fields read
    // below inside the data.
    for (qsizetype i = 0; i + 46 < data.size(); ++i) {
        // In a local header the uncompressed size is at 22, the name length at 26 and the name at
        // 30. In a central one they are at 24, 28 and 46.
        if (data.mid(i, 4) == QByteArray("PK\x03\x04", 4) && data.mid(i + 30, get16(i + 26)) == name) {
            put32(i + 22, size);
            ++patched;
        } else if (data.mid(i, 4) == QByteArray("PK\x01\x02", 4) && data.mid(i + 46, get16(i + 28)) == name) {
            put32(i + 24, size);
            ++patched;
        }
    }
    f.seek(0);
    // Exactly one local and one central header must match, or nothing is written. The patch keeps
    // the length, so writing from the start covers the whole old file.
    return patched == 2 && f.write(data) == data.size();
}

} // namespace vexa::test
