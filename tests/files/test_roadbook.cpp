/*
 * Exercises saving and opening of roadbook JSON, together with the helpers around it: number
 * formatting, title slugs, icon lookup and logo choice. Most tests build a Track or a literal
 * document in memory, pass it through roadbook_document or read_roadbook, and compare the bytes,
 * the points or the status line. The file-based tests add save_roadbook_file and
 * open_roadbook_file, including saves that are made to fail. Qt Test calls initTestCase first,
 * which fixes the language and checks the user icon folder; later tests depend on both, because
 * they compare translated texts and write PNGs into that folder. Table-driven tests take their
 * rows from the function of the same name ending in _data.
 */
#include "testmain.h"

#include "common/catalogue.h"
#include "files/jsonwriter.h"
#include "files/roadbookreader.h"
#include "files/roadbookwriter.h"
#include "sheet/iconlibrary.h"
#include "track/slug.h"
#include "track/trackmath.h"

#include <QtTest>

#include <limits>

#include <QImage>
#include <QRandomGenerator>

#include <csignal>
#include <cstdlib>
#include <sys/resource.h>
#include <unistd.h>

using namespace vexa;
using Json = nlohmann::ordered_json;

namespace {

// The null waypoint_nota makes this a plain track point. A test turns it into a note by assigning
// a number afterwards.
TrackPoint point(int i, double lat, double lon)
{
    TrackPoint p;
    p.indice = i;
    p.lat_trackpoint = lat;
    p.lon_trackpoint = lon;
    p.waypoint_nota = nullValue();
    return p;
}

// A file that cannot be opened reads as empty bytes, so a missing file shows up as a failed
// comparison in the calling test and not as an error here.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

// Parent folders are created first, so callers can name paths in folders that do not exist yet. A
// failing QVERIFY marks the running test as failed but returns from this helper alone; the caller
// carries on with its next line.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Writes a real, decodable image and not just a file with a .png name, because choose_logo is
// expected to reject files that do not load as pictures.
void writePng(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage img(4, 4, QImage::Format_ARGB32);
    img.fill(Qt::red);
    QVERIFY(img.save(path, "PNG"));
}

// Four points along the equator; notes at 0, 2 and 3 with every kind of content.
Track sampleTrack(const QString &iconPath)
{
    Track t{point(0, 0.0, 0.0), point(1, 0.0, 0.5), point(2, 0.0, 1.0), point(3, 0.1, 1.1)};
    t[0].waypoint_nota = 1;
    t[2].waypoint_nota = 2;
    t[3].waypoint_nota = 3;
    NoteContent &a = t[0].note();
    // Double quotes need escaping in JSON, while the dash, the accented letter and the tick lie
    // outside ASCII, so this one caption covers both escaping and text encoding.
    a.testo = QStringLiteral("Partenza \"zero\" – città ✓");
    a.cap_hdr = 90.0;
    // One degree of longitude on the equator in kilometres, which is the distance from point 0 to
    // the next note at point 2. metaTotalAndCount expects the same number for its one-degree
    // track.
    a.cap_km = 111.19492664455873;
    a.hide_cap_btm = true;
    t[0].road_type_out = 3;
    a.bivio_form = BivioForm::List;
    // The first junction carries a road type, the second leaves it empty, so both states of the
    // optional value pass through the writer in one list.
    a.bivio = {Junction{QPointF(0, 0), QPointF(36.4, -36.4), 2.0, 3},
               Junction{QPointF(1.5, 2), QPointF(-3, 4), 5.5, {}}};
    IconRecord icon;
    icon.file = iconPath;
    icon.angle = 12.5;
    icon.pos = QPointF(-30.25, 8);
    a.icone = QList<IconRecord>{icon};
    NoteContent &b = t[2].note();
    // Assigning a null string still fills the optional, which is a different state from a note
    // whose testo was left unset.
    b.testo = QString();
    b.bivio_form = BivioForm::Single;
    b.bivio = {Junction{QPointF(0, 0), QPointF(10, 10), 2.0, 1}};
    IconRecord legacy;
    // The folder part uses backslashes and a drive letter, so it leads nowhere on the system
    // running the test. Just the file name matches an icon in the user folder.
    legacy.path = QStringLiteral("C:\\Users\\pilot\\Icons\\") + QFileInfo(iconPath).fileName();
    b.icons = QList<IconRecord>{legacy}; // read only because there is no `icone`
    t[3].road_type_in = 4;
    return t;
}

// Throws on malformed input, which fails the calling test. The ordered JSON type keeps members in
// document order.
Json parse(const QByteArray &bytes)
{
    return Json::parse(bytes.constData(), bytes.constData() + bytes.size());
}

// Builds the path without creating anything. Tests that need the icon to resolve must write the
// PNG there before they save or open.
QString userIcon(const QString &name)
{
    return QDir(user_icons_dir()).filePath(name);
}

} // namespace

// Tests that pass m_noLibrary search no icon folders at all, so their results do not depend on
// which PNGs other tests have left in the user folder. Tests about icons pass a default
// IconLibrary, which does find files there. The user folder is shared by the whole run, so a PNG
// written by one test is still present in later ones.
class TestRoadbook : public QObject
{
    Q_OBJECT
    IconLibrary m_noLibrary = IconLibrary::fromFolders({});

private Q_SLOTS:
    // Runs once before the other tests. Later status comparisons contain English text, hence the
    // fixed language. The prefix check ties the user icon folder to APPDATA, since the tests
    // create and overwrite PNGs there.
    void initTestCase()
    {
        Catalogue::instance().setLang(QStringLiteral("en"));
        QVERIFY(ensure_user_icons());
        QVERIFY(user_icons_dir().startsWith(qEnvironmentVariable("APPDATA")));
    }

    // The rows pin down the rule: letters become lower case, each run of characters other than
    // ASCII letters and digits becomes one hyphen, and hyphens at the ends are dropped. If nothing
    // is left, the result is "roadbook", so a file name is never empty.
    void slug_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("expected");
        QTest::newRow("apostrophe and capitals") << "Giro dell'Etna 24"
                                                 << "giro-dell-etna-24";
        QTest::newRow("empty") << ""
                               << "roadbook";
        QTest::newRow("only symbols") << " -- !! "
                                      << "roadbook";
        // The accented letter counts as a separator and is not turned into a plain "a". Together
        // with the space after it, it forms one run, so "città alta" becomes "citt", one hyphen
        // and "alta".
        QTest::newRow("accents are other characters") << "  Città Alta  "
                                                      << "citt-alta";
        QTest::newRow("runs collapse") << "__A..b__"
                                       << "a-b";
    }
    void slug()
    {
        QFETCH(QString, title);
        QFETCH(QString, expected);
        QCOMPARE(vexa::slug(title), expected);
    }

    // With neither title nor path, the proposal is roadbook.json in the current folder. With both,
    // the folder of the old file is kept and its name is replaced by the slug of the title.
    void proposedPath()
    {
        QCOMPARE(proposed_roadbook_path(QString(), QString()), QDir::current().filePath("roadbook.json"));
        QCOMPARE(
            proposed_roadbook_path(QStringLiteral("Giro dell'Etna 24"), QStringLiteral("/tmp/x/old.json")),
            QStringLiteral("/tmp/x/giro-dell-etna-24.json"));
    }

    // The rows fix the text form of a double in the document: plain decimals from 0.0001 up to
    // just below 1e16, an exponent of at least two digits outside that range, and ".0" on whole
    // numbers in plain form, so that they still read as reals.
    void realForm_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("short decimal") << 45.1 << "45.1";
        QTest::newRow("whole keeps .0") << 2.0 << "2.0";
        QTest::newRow("zero") << 0.0 << "0.0";
        // The sign of zero has to survive, because realsReadBackExactly compares bit patterns.
        QTest::newRow("negative zero") << -0.0 << "-0.0";
        // The sum of the doubles 0.1 and 0.2 is not the double nearest to 0.3. Writing "0.3" would
        // read back as a different value, so all 17 digits are needed.
        QTest::newRow("binary noise kept") << 0.1 + 0.2 << "0.30000000000000004";
        QTest::newRow("smallest fixed") << 0.0001 << "0.0001";
        QTest::newRow("below fixed") << 0.00001234 << "1.234e-05";
        QTest::newRow("large fixed") << 123456789012345.0 << "123456789012345.0";
        QTest::newRow("exponent from 1e16") << 1e16 << "1e+16";
        QTest::newRow("huge") << -1.5e300 << "-1.5e+300";
        QTest::newRow("subnormal") << 5e-324 << "5e-324";
        // JSON has no notation for NaN, so the writer puts null in its place.
        QTest::newRow("not finite") << double(NAN) << "null";
    }
    void realForm()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        std::string out;
        append_real(out, value);
        QCOMPARE(QString::fromStdString(out), text);
    }

    // Checks two properties of append_real on random values: the text reads back to the same bits,
    // and no text with fewer significant digits would. The fixed seed repeats the same values on
    // each run, so a failure can be reproduced.
    void realsReadBackExactly()
    {
        QRandomGenerator rng(7);
        for (int i = 0; i < 20000; ++i) {
            double v;
            // Three kinds of value take turns: the range of coordinates, magnitudes spread over
            // powers of ten from -30 to 29 (the upper bound of bounded is exclusive), and raw bit
            // patterns that reach the extremes of the type.
            switch (i % 3) {
            case 0:
                v = rng.generateDouble() * 180.0 - 90.0;
                break;
            case 1:
                v = (rng.generateDouble() - 0.5) * std::pow(10.0, rng.bounded(-30, 30));
                break;
            default: {
                quint64 bits = rng.generate64();
                std::memcpy(&v, &bits, sizeof v);
                // Random bits can also form infinities and NaN. Those are skipped because they
                // have no number form to read back.
                if (!std::isfinite(v)) continue;
            }
            }
            std::string out;
            append_real(out, v);
            const double back = std::strtod(out.c_str(), nullptr);
            // Compares bytes because == treats 0.0 and -0.0 as equal and would let a lost sign
            // pass.
            if (std::memcmp(&back, &v, sizeof v) != 0)
                QFAIL(
                    qPrintable(QStringLiteral("%1 read back differently").arg(QString::fromStdString(out))));
            // Shortest: one significant digit fewer no longer reads back.
            std::string sig;
            // Collects the significant digits: the exponent is cut off first, then the sign and
            // the point are skipped. For example, "-1.234e-05" gives "1234", which is 4 digits, so
            // the check below tries the value with 3.
            for (const char c : out.substr(0, out.find('e')))
                if (c >= '0' && c <= '9') sig += c;
            // Zeros at either end only place the decimal point and do not count as significant.
            // For a value of zero this empties the string, the count becomes 0 and the check below
            // is skipped.
            sig.erase(0, sig.find_first_not_of('0'));
            sig.erase(sig.find_last_not_of('0') + 1);
            const int digits = static_cast<int>(sig.size());
            // One digit cannot be shortened any further, so such values are done once they read
            // back correctly.
            if (digits > 1) {
                char shorter[400];
                std::snprintf(shorter, sizeof shorter, "%.*g", digits - 1, v);
                QVERIFY2(std::strtod(shorter, nullptr) != v, shorter);
            }
        }
    }

    // The whole layout on a small roadbook, compared with the stored expected document.
    void documentLayout()
    {
        // The writer leaves out icons that it cannot resolve, so the PNG has to exist before the
        // document is made.
        const QString icon = userIcon(QStringLiteral("t01_curva.png"));
        writePng(icon);
        Track t = sampleTrack(icon);
        const QByteArray bytes = roadbook_document(
            t, {QStringLiteral("  Giro dell'Etna 24 "), QStringLiteral("/logos/club.png")}, IconLibrary());
        const QByteArray expected = readAll(test::dataFile(QStringLiteral("roadbook/expected_small.json")));
        // On a mismatch the actual bytes are kept outside the test data, so the two documents can
        // be compared with a diff tool. The comparison is bytewise, which makes member order,
        // indentation and number form part of the expectation.
        if (bytes != expected) {
            writeFile(QDir::temp().filePath("vexa_actual_small.json"), bytes);
            QFAIL("document differs from roadbook/expected_small.json (actual in the temp folder)");
        }
    }

    // With no points the document still has all three top-level members, the arrays being empty
    // and not null. The total is text with two decimals, a logo path made of blanks produces no
    // logo_path member, and the document ends without a newline.
    void emptyTrackWritesEmptyArrays()
    {
        const QByteArray bytes = roadbook_document({}, {QString(), QStringLiteral("   ")}, m_noLibrary);
        QCOMPARE(bytes, QByteArray("{\n  \"meta\": {\n    \"titolo\": \"\",\n    \"km_totali\": \"0.00\",\n"
                                   "    \"note_count\": 0\n  },\n  \"notes\": [],\n  \"track\": []\n}"));
    }

    // Saves a track, opens the file and saves the result again. Anything lost or altered on
    // reading, such as a digit of a coordinate, a junction form or an icon path, would make the
    // second file differ from the first.
    void saveOpenSaveIsByteIdentical()
    {
        QTemporaryDir dir;
        const QString icon = userIcon(QStringLiteral("a02_frana.png"));
        writePng(icon);
        Track t = sampleTrack(icon);
        QRandomGenerator rng(11);
        for (int i = 4; i < 400; ++i) {
            t.append(point(i, 44.0 + rng.generateDouble(), 7.0 + rng.generateDouble()));
            // The multiples 37 to 370 give ten more notes besides the three of sampleTrack. They
            // carry 0 as their number until rinumera_waypoints is called, which has to happen
            // before the save.
            if (i % 37 == 0) {
                t[i].waypoint_nota = 0;
                t[i].note().testo = QStringLiteral("n%1").arg(i);
            }
        }
        rinumera_waypoints(t);
        const QString first = dir.filePath("first.json");
        const QString second = dir.filePath("second.json");
        QVERIFY(save_roadbook_file(first, t, {QStringLiteral("Round trip"), {}}, IconLibrary()).ok);
        const OpenedRoadbook opened = open_roadbook_file(first, IconLibrary());
        QCOMPARE(opened.outcome, OpenedRoadbook::Outcome::Opened);
        QCOMPARE(opened.track.size(), t.size());
        QCOMPARE(opened.title, QStringLiteral("Round trip"));
        // The document stores an icon relative to "icons/", so getting the full path back shows
        // that opening resolved it through the library again.
        QCOMPARE(opened.track[0].noteView().icone->first().file, icon);
        QVERIFY(save_roadbook_file(second, opened.track, {opened.title, {}}, IconLibrary()).ok);
        QCOMPARE(readAll(second), readAll(first));
    }

    // Opens a stored document that departs from the writer's own layout, and checks point by point
    // what is accepted, what is skipped and what takes precedence.
    void foreignDocument()
    {
        const QString icon = userIcon(QStringLiteral("t01_curva.png"));
        writePng(icon);
        const QString path = test::dataFile(QStringLiteral("roadbook/foreign.json"));
        const OpenedRoadbook r = open_roadbook_file(path, IconLibrary());
        QCOMPARE(r.outcome, OpenedRoadbook::Outcome::Opened);
        QCOMPARE(r.title, QStringLiteral("Rally dei Laghi"));

        // Unreadable elements skipped; `lng` taken when `lon` is missing or null.
        const Track &pts = r.track;
        QCOMPARE(pts.size(), 5);
        const QList<double> lons{9.0, 9.001, 9.002, 9.003, 9.004};
        for (int i = 0; i < pts.size(); ++i) {
            // Indices follow the position among the points that were loaded, so skipped elements
            // leave no gaps.
            QCOMPARE(pts[i].indice, i);
            QCOMPARE(pts[i].lon_trackpoint, lons[i]);
        }
        QCOMPARE(pts[2].lat_trackpoint, 45.002);

        // Notes with a bad idx are skipped; the later of two on one idx wins whole.
        const QList<QVariant> numbers{1, QVariant(), 9, QVariant(), 20};
        // An empty QVariant stands for a point that is not a note. The stored numbers 1, 9 and 20
        // are kept as they are on loading; the gaps disappear when the metrics are computed
        // further down.
        for (int i = 0; i < pts.size(); ++i)
            QCOMPARE(pts[i].isNote() ? pts[i].waypoint_nota.toVariant() : QVariant(), numbers[i]);
        QCOMPARE(pts[0].road_type_out, 2);
        const NoteContent &two = pts[2].noteView();
        QCOMPARE(two.testo.value(), QStringLiteral("second on two"));
        QCOMPARE(two.cap_hdr.value(), 45.5);
        QCOMPARE(two.cap_km.value(), 1.25);
        QVERIFY(two.hide_cap_btm);
        QCOMPARE(pts[2].road_type_in, 3);
        QCOMPARE(pts[2].road_type_out, 0);
        QCOMPARE(two.bivio_form, BivioForm::Single);
        QCOMPARE(two.bivio.size(), 1);
        QCOMPARE(two.bivio[0].punta, QPointF(10.5, -20));
        QCOMPARE(two.bivio[0].th, 3.0);
        QCOMPARE(two.bivio[0].rt, std::optional<int>(1));
        QCOMPARE(pts[4].noteView().bivio_form, BivioForm::List);
        QCOMPARE(pts[4].noteView().bivio.size(), 2);
        QVERIFY(!pts[4].noteView().bivio[1].rt);
        // The form keeps apart two cases that both have no junctions: Absent at point 1, which is
        // not a note, and Null at the note on point 0.
        QCOMPARE(pts[1].noteView().bivio_form, BivioForm::Absent);
        QCOMPARE(pts[0].noteView().bivio_form, BivioForm::Null);

        // num null: content arrives, the point does not become a note; its icon resolves.
        QVERIFY(!pts[3].isNote());
        const NoteContent &quiet = pts[3].noteView();
        QCOMPARE(quiet.testo.value(), QStringLiteral("quiet"));
        QCOMPARE(quiet.cap_hdr.value(), 12.0);
        QCOMPARE(quiet.icone->size(), 1);
        const IconRecord &ic = quiet.icone->first();
        QCOMPARE(ic.name, QStringLiteral("t01_curva.png"));
        QCOMPARE(ic.file, icon);
        QCOMPARE(ic.angle, 15.0);
        QVERIFY(ic.flipX);
        QCOMPARE(ic.pos, std::optional<QPointF>(QPointF(4, 5)));

        // Numbers with gaps come back as ranks 1..N.
        const QList<WaypointMetrics> m = compute_waypoint_metrics(pts);
        // The notes sit on points 0, 2 and 4 and receive the ranks 1, 2 and 3 in place of 1, 9 and
        // 20. The idx of an entry is still the point index, so the second entry has idx 2.
        QCOMPARE(m.size(), 3);
        for (int k = 0; k < m.size(); ++k)
            QCOMPARE(m[k].num, k + 1);
        QCOMPARE(m[1].idx, 2);
        QCOMPARE(r.note_totali, 3);
        // The expected line is put together from the catalogue, so rewording a translation does
        // not break it. Here t() is the text lookup; a local Track named t, as other tests have,
        // would hide it.
        QCOMPARE(r.status, QStringLiteral("%1  |  %2")
                               .arg(t(QStringLiteral("status.opened"),
                                      {{QStringLiteral("name"), QStringLiteral("foreign.json")}}),
                                    t(QStringLiteral("status.notes"), {{QStringLiteral("n"), 3}})));
    }

    // The title is taken from the first source that is not blank: titolo, then title, then the
    // file name. Blanks around it are trimmed, so " Uno " becomes "Uno".
    void titles_data()
    {
        QTest::addColumn<QByteArray>("meta");
        QTest::addColumn<QString>("title");
        QTest::newRow("titolo") << QByteArray(R"({"titolo": " Uno ", "title": "Due"})") << "Uno";
        QTest::newRow("blank titolo") << QByteArray(R"({"titolo": "  ", "title": "Due"})") << "Due";
        // Only the last suffix is removed from the file name, so my.trip.json gives "my.trip" and
        // not "my".
        QTest::newRow("neither") << QByteArray(R"({"km_totali": ""})") << "my.trip";
        QTest::newRow("no meta") << QByteArray("null") << "my.trip";
    }
    void titles()
    {
        QFETCH(QByteArray, meta);
        QFETCH(QString, title);
        const QByteArray doc = R"({"meta": )" + meta + R"(, "track": [{"lat": 1, "lon": 2}]})";
        const OpenedRoadbook r = read_roadbook(doc, QStringLiteral("/x/my.trip.json"), m_noLibrary);
        QCOMPARE(r.outcome, OpenedRoadbook::Outcome::Opened);
        QCOMPARE(r.title, title);
    }

    // Separates two ways of being unusable. Input that does not parse to a JSON object is Failed;
    // an object from which no point can be read is NoTrack, whether the member is missing, null,
    // empty or full of unreadable elements.
    void unusableDocuments_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("outcome");
        const int failed = int(OpenedRoadbook::Outcome::Failed);
        const int noTrack = int(OpenedRoadbook::Outcome::NoTrack);
        QTest::newRow("not JSON") << QByteArray("{\"meta\": ") << failed;
        QTest::newRow("array") << QByteArray("[1, 2]") << failed;
        QTest::newRow("empty file") << QByteArray() << failed;
        QTest::newRow("no track member") << QByteArray(R"({"meta": {}, "notes": []})") << noTrack;
        QTest::newRow("null track") << QByteArray(R"({"track": null})") << noTrack;
        QTest::newRow("empty track") << QByteArray(R"({"track": []})") << noTrack;
        QTest::newRow("no readable point")
            << QByteArray(R"({"track": [{"lat": "x", "lon": 1}, {"lon": 2}]})") << noTrack;
    }
    void unusableDocuments()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, outcome);
        const OpenedRoadbook r = read_roadbook(bytes, QStringLiteral("bad.json"), m_noLibrary);
        QCOMPARE(int(r.outcome), outcome);
        QVERIFY(r.track.isEmpty());
        // The NoTrack text is compared literally. For Failed, looking up the message with an empty
        // detail gives its fixed beginning, so the check does not depend on the wording of the
        // parser's error.
        if (r.outcome == OpenedRoadbook::Outcome::NoTrack)
            QCOMPARE(r.status, QStringLiteral("Roadbook senza traccia."));
        else
            QVERIFY(
                r.status.startsWith(t(QStringLiteral("error.open"), {{QStringLiteral("err"), QString()}})));
    }

    // Track elements are read as a stream; odd shapes must read as they would from a tree.
    void trackShapes_data()
    {
        QTest::addColumn<QByteArray>("track");
        // Joined with commas in track order; an empty text means that no point was loaded.
        QTest::addColumn<QString>("lons"); // longitudes of the loaded points
        QTest::newRow("nested value unreadable")
            << QByteArray(R"([{"lat": 1, "lon": [2]}, {"lat": 1, "lon": 3}])") << "3";
        QTest::newRow("object value unreadable")
            << QByteArray(R"([{"lat": {"v": 1}, "lon": 2}, {"lat": 1, "lon": 4}])") << "4";
        // The "lat" nested inside "ele" belongs to another object and must not be taken as the
        // latitude of the point.
        QTest::newRow("other members ignored")
            << QByteArray(R"([{"ele": {"a": [1, {"lat": 9}]}, "lat": 1, "lon": 5}])") << "5";
        QTest::newRow("element lists skipped")
            << QByteArray(R"([[1, 2], [[3]], {"lat": 1, "lon": 6}, "x", null])") << "6";
        QTest::newRow("repeated key, later wins")
            << QByteArray(R"([{"lat": 1, "lon": "x", "lon": 7}])") << "7";
        // Numbers stored as text are accepted, with blanks around them ignored.
        QTest::newRow("lon text") << QByteArray(R"([{"lat": 1, "lon": " 8.5 "}])") << "8.5";
        // The fallback to lng applies when lon is missing or null. Here lon is present with an
        // unusable value, so the point is dropped even though lng could be read.
        QTest::newRow("lon unreadable, lng ignored")
            << QByteArray(R"([{"lat": 1, "lon": true, "lng": 2}])") << "";
        QTest::newRow("lon null, lng taken") << QByteArray(R"([{"lat": 1, "lon": null, "lng": 9}])") << "9";
    }
    void trackShapes()
    {
        QFETCH(QByteArray, track);
        QFETCH(QString, lons);
        // The "track" list inside "meta" is a decoy: a reader that matched the key at any depth
        // would load its point and add a 5 to the result.
        const QByteArray doc = R"({"meta": {"track": [{"lat": 5, "lon": 5}]}, "track": )" + track + "}";
        const OpenedRoadbook r = read_roadbook(doc, QStringLiteral("x.json"), m_noLibrary);
        QStringList got;
        for (const TrackPoint &p : r.track)
            got << QString::number(p.lon_trackpoint);
        QCOMPARE(got.join(','), lons);
    }

    // When the key occurs twice, the later member replaces the earlier one entirely, even if it is
    // null. The first row therefore expects 2 points and not 3, and the second expects none.
    void repeatedTrackMember_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("points");
        QTest::newRow("later list wins")
            << QByteArray(
                   R"({"track": [{"lat": 1, "lon": 1}], "track": [{"lat": 1, "lon": 1}, {"lat": 2, "lon": 2}]})")
            << 2;
        QTest::newRow("later null wins")
            << QByteArray(R"({"track": [{"lat": 1, "lon": 1}], "track": null})") << 0;
        QTest::newRow("object is no list")
            << QByteArray(R"({"track": {"lat": 1, "lon": 1}, "notes": []})") << 0;
    }
    void repeatedTrackMember()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, points);
        const OpenedRoadbook r = read_roadbook(bytes, QStringLiteral("x.json"), m_noLibrary);
        QCOMPARE(r.track.size(), points);
        // The outcome follows from the count: zero points means NoTrack, anything else Opened.
        QCOMPARE(r.outcome, points ? OpenedRoadbook::Outcome::Opened : OpenedRoadbook::Outcome::NoTrack);
    }

    // Road types index the style table: values outside it leave the point's 0. A junction keeps
    // its `rt` as stored, a fraction truncated (the drawing reads values outside the table as 0),
    // and a present but unreadable one counts as 0.
    void roadTypes_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("expected");
        QTest::addColumn<int>("junctionRt");
        QTest::newRow("in table") << QByteArray("4") << 4 << 4;
        QTest::newRow("as text") << QByteArray("\"2\"") << 2 << 2;
        // The same stored 7 gives two results: road_type_in falls back to 0, while the junction
        // keeps 7.
        QTest::newRow("past the table") << QByteArray("7") << 0 << 7;
        QTest::newRow("negative") << QByteArray("-1") << 0 << -1;
        QTest::newRow("not whole") << QByteArray("2.5") << 0 << 2;
        // The value is limited to the largest int, since converting a double outside the range of
        // int is undefined in C++.
        QTest::newRow("huge") << QByteArray("1e300") << 0 << std::numeric_limits<int>::max();
        QTest::newRow("unreadable") << QByteArray("\"x\"") << 0 << 0;
    }
    void roadTypes()
    {
        QFETCH(QByteArray, value);
        QFETCH(int, expected);
        QFETCH(int, junctionRt);
        // The value is spliced in twice, as the road type of the note and as the rt of its
        // junction, so both rules are tested on the same input. The notes come before the track,
        // so their content has to reach a point that appears later in the document.
        const QByteArray doc = R"({"notes": [{"num": 1, "idx": 0, "road_type_in": )" + value +
                               R"(, "bivio": {"pivot": [0, 0], "punta": [1, 1], "rt": )" + value +
                               R"(}}], "track": [{"lat": 1, "lon": 2}]})";
        const OpenedRoadbook r = read_roadbook(doc, QStringLiteral("x.json"), m_noLibrary);
        QCOMPARE(r.track[0].road_type_in, expected);
        QCOMPARE(r.track[0].noteView().bivio.first().rt, std::optional<int>(junctionRt));
    }

    // A null rt stays empty, unlike the unreadable text in roadTypes, which becomes 0.
    void junctionWithoutRoadType()
    {
        const QByteArray doc = R"({"notes": [{"num": 1, "idx": 0, "bivio": {"pivot": [0, 0], "punta": [1, 1], "rt": null}}], "track": [{"lat": 1, "lon": 2}]})";
        const OpenedRoadbook r = read_roadbook(doc, QStringLiteral("x.json"), m_noLibrary);
        QVERIFY(!r.track[0].noteView().bivio.first().rt); // absent: the width decides the drawing
    }

    // A junction whose ends cannot be read is left out, never drawn from the canvas centre.
    void junctionWithUnreadableEnds()
    {
        // The first note has a single junction whose pivot lacks its second coordinate. The second
        // note has a list of three: one punta is text, one pivot is missing and the last entry is
        // complete.
        const QByteArray doc = R"({"notes": [)"
                               R"({"num": 1, "idx": 0, "bivio": {"pivot": [0], "punta": [1, 1]}},)"
                               R"({"num": 2, "idx": 1, "bivio": [{"pivot": [0, 0], "punta": "x"},)"
                               R"( {"punta": [5, 5]}, {"pivot": [1, 2], "punta": [3, 4], "rt": 2}]}],)"
                               R"( "track": [{"lat": 1, "lon": 2}, {"lat": 1.1, "lon": 2}]})";
        const OpenedRoadbook r = read_roadbook(doc, QStringLiteral("x.json"), m_noLibrary);
        // Losing its only junction turns the single form into Null, whereas the list below stays a
        // List with the one entry that could be read.
        QCOMPARE(r.track[0].noteView().bivio_form, BivioForm::Null);
        QVERIFY(r.track[0].noteView().bivio.isEmpty());
        const NoteContent &two = r.track[1].noteView();
        QCOMPARE(two.bivio_form, BivioForm::List);
        QCOMPARE(two.bivio.size(), 1);
        QCOMPARE(two.bivio[0].pivot, QPointF(1, 2));
        QCOMPARE(two.bivio[0].punta, QPointF(3, 4));
    }

    // A file that cannot be read gives the same outcome as one that cannot be parsed.
    void missingFileFailsToOpen()
    {
        const OpenedRoadbook r = open_roadbook_file(QStringLiteral("/nonexistent/x.json"), m_noLibrary);
        QCOMPARE(r.outcome, OpenedRoadbook::Outcome::Failed);
    }

    // An icon found nowhere keeps its stored path on open and is left out of the next save.
    void iconFoundNowhere()
    {
        const QByteArray doc = R"({"notes": [{"num": 1, "idx": 0, "icons": [
            {"file": "icons/gone.png", "name": "gone.png"}, {"file": "icons/a02_frana.png"}]},
            {"num": 2, "idx": 1}], "track": [{"lat": 1, "lon": 2}, {"lat": 1.1, "lon": 2}]})";
        // Just one of the two icons is put on disk; gone.png must not be created by another test,
        // or the expectations below would change.
        writePng(userIcon(QStringLiteral("a02_frana.png")));
        const OpenedRoadbook r = read_roadbook(doc, QStringLiteral("x.json"), IconLibrary());
        // The stored member is called icons, but its content arrives in icone. The reference
        // points into r, so r has to stay alive while it is used.
        const QList<IconRecord> &icons = *r.track[0].noteView().icone;
        QCOMPARE(icons.size(), 2);
        QCOMPARE(icons[0].file, QStringLiteral("icons/gone.png"));
        QCOMPARE(icons[1].file, userIcon(QStringLiteral("a02_frana.png")));
        // The second entry has no name in the document, so the name is taken from its file path.
        QCOMPARE(icons[1].name, QStringLiteral("a02_frana.png"));

        const Json saved = parse(roadbook_document(r.track, {}, IconLibrary()));
        const Json &out = saved["notes"][0]["icons"];
        QCOMPARE(out.size(), size_t(1));
        // The full path in the user folder is reduced to "icons/" and the file name, so the
        // document does not depend on where the user folder lies.
        QCOMPARE(out[0]["file"].get<std::string>(), std::string("icons/a02_frana.png"));
        QCOMPARE(out[0]["name"].get<std::string>(), std::string("a02_frana.png"));
    }

    void metaTotalAndCount()
    {
        Track t{point(0, 0, 0), point(1, 0, 1)};
        t[0].waypoint_nota = 1;
        t[1].waypoint_nota = 2;
        const Json doc = parse(roadbook_document(t, {}, m_noLibrary));
        // The total in meta is text rounded to two decimals, while the distance of a note is
        // stored as a number with full precision, as km_parz shows below.
        QCOMPARE(doc["meta"]["km_totali"].get<std::string>(), std::string("111.19"));
        QCOMPARE(doc["meta"]["note_count"].get<int>(), 2);
        QVERIFY(!doc["meta"].contains("logo_path"));
        QCOMPARE(doc["notes"][1]["km_parz"].get<double>(), 111.19492664455873);
        // Note 2 is the last point, with no track after it, and its cap_small is written as null.
        QVERIFY(doc["notes"][1]["cap_small"].is_null());
        // The first point has no track leading into it. Its bearing_in is expected to be 180,
        // although the track itself runs due east.
        QCOMPARE(doc["notes"][0]["bearing_in"].get<double>(), 180.0);
    }

    // The write fails half-way (as on a full disk): the old file stays byte for byte.
    void failedSaveKeepsOldFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("trip.json");
        const QByteArray old("{\"old\": true}\n");
        writeFile(path, old);
        // 2000 points take far more than the 4096 bytes allowed below, so the write starts
        // normally and then hits the limit.
        Track big;
        for (int i = 0; i < 2000; ++i)
            big.append(point(i, 45.0 + i * 1e-4, 9.0));
        big[0].waypoint_nota = 1;
        big.last().waypoint_nota = 2;

        // Writing past the file size limit raises SIGXFSZ, which ends the process by default. With
        // the signal ignored, the write returns an error that the save can report.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        // Lowers just the soft limit. The hard limit keeps its value, which is what lets an
        // unprivileged process raise the soft one again.
        rlimit small = saved;
        small.rlim_cur = 4096;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        const SaveResult r = save_roadbook_file(path, big, {QStringLiteral("x"), {}}, m_noLibrary);
        // The limit applies to the whole process, so it is restored before the checks: a failing
        // check returns at once and would leave it in force for later tests.
        setrlimit(RLIMIT_FSIZE, &saved);

        QVERIFY(!r.ok);
        QVERIFY(r.status.startsWith(t(QStringLiteral("error.save"), {{QStringLiteral("err"), QString()}})));
        QCOMPARE(readAll(path), old);
        // The folder must contain the old file and nothing else, so a partly written temporary
        // file left behind would be noticed.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"trip.json"});
    }

    void saveIntoReadOnlyFolderFails()
    {
        if (geteuid() == 0)
            QSKIP("permissions do not stop root; the failing write above covers the same path");
        QTemporaryDir dir;
        const QString path = dir.filePath("trip.json");
        writeFile(path, "old");
        // Without write permission on the folder no new file can be created in it, while trip.json
        // itself could still be overwritten in place. The expected failure therefore relies on the
        // save going through a new file.
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        const SaveResult r = save_roadbook_file(path, {point(0, 1, 2)}, {}, m_noLibrary);
        // Permissions are given back before the checks, which may return early, because
        // QTemporaryDir cannot delete the file from a folder without write permission.
        QFile::setPermissions(dir.path(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QVERIFY(!r.ok);
        QCOMPARE(readAll(path), QByteArray("old"));
    }

    // The document's own logo is preferred, then the fallback. Each has to load as an image to be
    // chosen, and an empty "chosen" means that neither did.
    void logoChoice_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<QString>("fallback");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("document logo") << "logo.png"
                                       << "default.png"
                                       << "logo.png";
        QTest::newRow("blank") << "  "
                               << "default.png"
                               << "default.png";
        QTest::newRow("no such file") << "nope.png"
                                      << "default.png"
                                      << "default.png";
        QTest::newRow("not an image") << "text.png"
                                      << "default.png"
                                      << "default.png";
        QTest::newRow("neither loads") << "text.png"
                                       << "nope.png"
                                       << "";
    }
    void logoChoice()
    {
        QFETCH(QString, document);
        QFETCH(QString, fallback);
        QFETCH(QString, chosen);
        QTemporaryDir dir;
        writePng(dir.filePath("logo.png"));
        writePng(dir.filePath("default.png"));
        writeFile(dir.filePath("text.png"), "not a picture");
        // Blank names are passed on unchanged. Joined with the folder they would become a
        // non-blank path, and the row for a blank logo would test something else.
        const auto at = [&](const QString &n) { return n.trimmed().isEmpty() ? n : dir.filePath(n); };
        const auto c = choose_logo(at(document), at(fallback));
        QCOMPARE(c ? c->path : QString(), chosen.isEmpty() ? QString() : dir.filePath(chosen));
        if (c) QVERIFY(!c->image.isNull());
    }

    // Control characters are left out of captions as they are opened, and the status line
    // says how many; emoji and the rest of the caption stay.
    void captionControlsLeftOutOnOpen()
    {
        const QByteArray doc = QByteArray("{\"meta\": {}, \"notes\": [{\"num\": 1, \"idx\": 0, \"testo\": \"a\\u0001b\\tc\\u009f")
                               + "\xF0\x9F\x9A\xA9\"}, {\"num\": 2, \"idx\": 1, \"testo\": \"x\\u007f\"}],"
                                 " \"track\": [{\"lat\": 45, \"lon\": 7}, {\"lat\": 45.1, \"lon\": 7}]}";
        const OpenedRoadbook r = read_roadbook(doc, QStringLiteral("doc.json"), IconLibrary::fromFolders({}));
        QCOMPARE(r.outcome, OpenedRoadbook::Outcome::Opened);
        QCOMPARE(r.track[0].noteView().testo, std::optional<QString>(QStringLiteral("ab c\U0001F6A9")));
        QCOMPARE(r.track[1].noteView().testo, std::optional<QString>(QStringLiteral("x")));
        QCOMPARE(r.captionControlsRemoved, 3);
        QVERIFY2(r.status.endsWith(t(QStringLiteral("status.caption_controls_removed"), {{QStringLiteral("n"), 3}})),
                 qPrintable(r.status));
        // A document without control characters must not get the message at all, not even with a
        // count of 0.
        const OpenedRoadbook clean = read_roadbook(
            "{\"meta\": {}, \"notes\": [{\"num\": 1, \"idx\": 0, \"testo\": \"ab\"}], \"track\": [{\"lat\": 45, "
            "\"lon\": 7}, {\"lat\": 45.1, \"lon\": 7}]}",
            QStringLiteral("doc.json"), IconLibrary::fromFolders({}));
        QCOMPARE(clean.captionControlsRemoved, 0);
        QVERIFY(!clean.status.contains(t(QStringLiteral("status.caption_controls_removed"), {{QStringLiteral("n"), 0}})));
    }

    void libraryOrderAndUnsafeNames()
    {
        QTemporaryDir dir;
        const QString a = dir.filePath("a"), b = dir.filePath("b");
        writePng(QDir(b).filePath("x.png"));
        writePng(QDir(a).filePath("y.png"));
        writePng(QDir(b).filePath("y.png"));
        // Folder order decides between equal names: y.png exists in both folders and resolves to
        // a, while x.png is found in b because a does not have it.
        const IconLibrary lib = IconLibrary::fromFolders({a, b});
        QCOMPARE(lib.resolve("y.png"), std::optional<QString>(QDir(a).filePath("y.png")));
        QCOMPARE(lib.resolve("x.png"), std::optional<QString>(QDir(b).filePath("x.png")));
        // An empty text, ".." and a path ending in a slash contain no file name, so there is
        // nothing to look up.
        QVERIFY(!lib.resolve(""));
        QVERIFY(!lib.resolve(".."));
        QVERIFY(!lib.resolve("icons/"));
        // Only the last component is looked up, in any case, among the library's own files:
        // a climbing or foreign folder leads nowhere else.
        QCOMPARE(lib.resolve("../b/x.png"), std::optional<QString>(QDir(b).filePath("x.png")));
        // Backslashes separate folders too. The match ignores case, and the result has the
        // spelling of the file on disk, x.png, not the one that was asked for.
        QCOMPARE(lib.resolve("C:\\Icons\\X.PNG"), std::optional<QString>(QDir(b).filePath("x.png")));
        QCOMPARE(lib.resolve(" Y.png "), std::optional<QString>(QDir(a).filePath("y.png")));
        QVERIFY(!lib.resolve("../../../../etc/passwd"));
        const IconLibrary standard(dir.path());
        // The user folder comes first, so an icon there takes precedence over one of the same name
        // beside the program. The two folders under the given path are listed even though this
        // test does not create them.
        QCOMPARE(standard.folders(),
                 (QStringList{user_icons_dir(), dir.filePath("Icons"), dir.filePath("_internal/Icons")}));
    }
};

// The class with Q_OBJECT is declared in a .cpp file, so the generated moc code has to be included
// after it; otherwise its meta-object would be missing at link time.
VEXA_CORE_TEST_MAIN(TestRoadbook)
#include "test_roadbook.moc"
