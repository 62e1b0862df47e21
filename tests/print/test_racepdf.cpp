#include "common/catalogue.h"
#include "common/sheetformat.h"
#include "popplertools.h"
#include "print/racebook.h"
#include "testmain.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace vexa;

namespace {

// Notes along a gently winding track; `gapsM[k]` is the distance from note k to note k + 1
// in metres (two track points between notes, so every note has a turn to draw).
Track raceTrack(const QList<double> &gapsM)
{
    Track track;
    constexpr double kDegPerM = 1.0 / 111194.93; // northward, at the haversine radius
    double north = 0.0;
    int note = 0;
    const auto add = [&](double lat, double lon, bool isNote) {
        TrackPoint p;
        p.indice = int(track.size());
        p.lat_trackpoint = lat;
        p.lon_trackpoint = lon;
        p.waypoint_nota = isNote ? QVariant(++note) : nullValue();
        if (isNote) {
            p.note().testo = QStringLiteral("CURVA N%1 DOPO PONTE").arg(note, 2, 10, QLatin1Char('0'));
            p.note().cap_hdr = double((note * 37) % 360);
            p.road_type_out = note % 5;
            p.road_type_in = (note + 2) % 5;
        }
        track.append(p);
    };
    add(44.5, 8.0, true);
    for (const double gap : gapsM) {
        // The note itself sits on the straight line, the bends between notes are tiny.
        add(44.5 + (north + gap / 3) * kDegPerM, 8.0 + 0.000001 * (note % 3), false);
        add(44.5 + (north + 2 * gap / 3) * kDegPerM, 8.0 - 0.000001 * (note % 2), false);
        north += gap;
        add(44.5 + north * kDegPerM, 8.0, true);
    }
    return track;
}

QList<double> gaps(int notes, double m)
{
    return QList<double>(notes - 1, m);
}

// A rendered page, `dpi` dots per inch.
QImage renderPage(const QString &pdf, int page, int dpi, const QString &dir)
{
    const QString base = QDir(dir).filePath(QStringLiteral("page"));
    QProcess p;
    p.start(QStringLiteral("pdftoppm"), {"-r", QString::number(dpi), "-f", QString::number(page), "-l",
                                         QString::number(page), "-png", "-singlefile", pdf, base});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return {};
    return QImage(base + QStringLiteral(".png"));
}

QColor pixelAtMm(const QImage &img, int dpi, double xMm, double yMm)
{
    return img.pixelColor(int(xMm * dpi / 25.4), int(yMm * dpi / 25.4));
}

bool isGreen(const QColor &c)
{
    return c.green() > 150 && c.green() > c.red() + 40 && c.green() > c.blue() + 40;
}
bool isRed(const QColor &c)
{
    return c.red() > 150 && c.green() < 90 && c.blue() < 90;
}

} // namespace

// The race roadbook read back with poppler: paper, boxes per page, searchable texts, vector
// roads, the green distance cell, the danger marks and the lexicon; failures leave no file.
class TestRacePdf : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;

    QString compose(const RaceBook &book, RacePage page, const QString &name, double nearM = 300.0)
    {
        RaceJob job;
        job.path = m_dir.filePath(name);
        job.page = page;
        job.near_m = nearM;
        const PdfOutcome r = compose_race_pdf(job, book);
        if (r.kind != PdfOutcome::Kind::Written) return {};
        return job.path;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        Catalogue::instance().setLang(QStringLiteral("en"));
    }

    void paperSizes_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height"); // 0: any
        QTest::addColumn<int>("boxes");
        QTest::newRow("a5") << int(RacePage::A5) << 419.5 << 595.3 << 5;
        QTest::newRow("roll150") << int(RacePage::Roll150) << 425.2 << 0.0 << 10;
        QTest::newRow("a4 two a5 pages") << int(RacePage::A4) << 841.9 << 595.3 << 5;
    }
    void paperSizes()
    {
        QFETCH(int, page);
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(int, boxes);
        QCOMPARE(race_boxes_per_page(RacePage(page)), boxes);
        const QString pdf = compose(race_book_from_track(raceTrack(gaps(12, 800)), "Paper", {}),
                                    RacePage(page), QStringLiteral("paper.pdf"));
        QVERIFY(!pdf.isEmpty());
        const auto m =
            QRegularExpression(QStringLiteral("([\\d.]+) x ([\\d.]+) pts")).match(test::pdfPageSize(pdf));
        QVERIFY2(m.hasMatch(), qPrintable(test::pdfPageSize(pdf)));
        QVERIFY2(std::abs(m.captured(1).toDouble() - width) < 0.1, qPrintable(m.captured(0)));
        if (height > 0)
            QVERIFY2(std::abs(m.captured(2).toDouble() - height) < 0.1, qPrintable(m.captured(0)));
        // A roll page holds a whole number of boxes: its height is the band and ten boxes.
        if (page == int(RacePage::Roll150)) QVERIFY(m.captured(2).toDouble() > 10 * 37.5 / 25.4 * 72);
    }

    // Boxes are built as they are asked for: in any order, and on a track whose indices are not
    // its positions, each is the one its note's record gives.
    void boxesInAnyOrder_data()
    {
        QTest::addColumn<bool>("shuffled");
        QTest::newRow("indices are positions") << false;
        QTest::newRow("indices out of place") << true;
    }
    void boxesInAnyOrder()
    {
        QFETCH(bool, shuffled);
        Track track = raceTrack(gaps(9, 650));
        if (shuffled) std::swap(track[0].indice, track[1].indice); // the first point holds indice 1
        const QList<WaypointMetrics> metrics = compute_waypoint_metrics(track);
        QList<int> shown;
        for (int k = 0; k < metrics.size(); ++k)
            if (metrics[k].idx >= 0 && metrics[k].idx < track.size()) shown.append(k);
        const RaceBook book = race_book_from_track(track, QStringLiteral("Order"), {});
        QCOMPARE(book.boxCount(), shown.size());
        QList<int> order;
        for (int i = 0; i < book.boxCount(); ++i)
            order << i;
        const QList<int> asked = order + QList<int>(order.rbegin(), order.rend()) + QList<int>{3, 3, 0, 5, 1};
        for (int i : asked) {
            const RaceBox b = book.box(i);
            const int k = shown[i];
            QCOMPARE(b.num, metrics[k].num);
            QCOMPARE(b.km_prog, metrics[k].km_prog);
            QCOMPARE(b.next_m, k + 1 < metrics.size() ? metrics[k + 1].km_parz * 1000.0 : -1.0);
        }
    }

    // Twelve notes on A5: five, five and two boxes, every note's total, number and caption
    // findable on its page; the lexicon closes the last page with the symbols used.
    void boxesAndTexts()
    {
        Track track = raceTrack(gaps(12, 700));
        int k = 0;
        for (TrackPoint &p : track) {
            if (!p.isNote()) continue;
            ++k;
            if (k == 3) p.note().openrally = {{QStringLiteral("wpm"), QVariantMap()}};
            if (k == 4) p.note().openrally = {{QStringLiteral("danger"), 3}};
        }
        const RaceBook book = race_book_from_track(track, QStringLiteral("Baja Test"), {});
        QCOMPARE(book.boxCount(), 12);
        const QString pdf = compose(book, RacePage::A5, QStringLiteral("texts.pdf"));
        QVERIFY(!pdf.isEmpty());
        QCOMPARE(test::pdfPages(pdf), 3);
        QCOMPARE(count_race_pages(book, RacePage::A5), 3);
        const QList<int> expected{5, 5, 2};
        for (int page = 1; page <= 3; ++page) {
            const QString text = test::pdfText(pdf, page);
            QVERIFY2(text.contains(QRegularExpression(QStringLiteral("%1\\s*/\\s*3").arg(page))),
                     qPrintable(text));
            QVERIFY(text.contains(QStringLiteral("Baja Test")));
            QCOMPARE(text.count(QRegularExpression(QStringLiteral("CURVA N\\d\\d"))), expected[page - 1]);
            for (int i = (page - 1) * 5; i < std::min(12, page * 5); ++i) {
                const RaceBox b = book.box(i);
                QVERIFY2(text.contains(QStringLiteral("CURVA N%1").arg(b.num, 2, 10, QLatin1Char('0'))),
                         qPrintable(text));
                QVERIFY2(text.contains(fixed_text(b.km_prog, 2)), qPrintable(fixed_text(b.km_prog, 2)));
                QVERIFY(text.contains(QRegularExpression(QStringLiteral("(^|\\s)%1(\\s|$)").arg(b.num))));
                QVERIFY(text.contains(heading_text(*b.cap)));
            }
        }
        const QString first = test::pdfText(pdf, 1);
        QVERIFY(first.contains(
            t(QStringLiteral("race.header"),
              {{QStringLiteral("km"), fixed_text(book.total_km, 2)}, {QStringLiteral("n"), 12}})));
        QVERIFY(first.contains(QStringLiteral("WPM")));
        QVERIFY(first.contains(QStringLiteral("!!!")));
        const QString last = test::pdfText(pdf, 3).simplified();
        for (const char *key :
             {"race.lexicon", "race.road.0", "race.road.4", "race.tag.wpm", "race.danger.3", "race.cap"})
            QVERIFY2(last.contains(t(QString::fromLatin1(key))), key);
        QVERIFY(!last.contains(t(QStringLiteral("race.danger.1")))); // not used
        // Roads, arrows and texts are paths and text: no picture at all without icons or logo.
        QVERIFY(test::pdfImages(pdf).isEmpty());
    }

    // A full last page sends the lexicon to a page of its own.
    void lexiconAfterFullPage()
    {
        const RaceBook book = race_book_from_track(raceTrack(gaps(10, 700)), QStringLiteral("Ten"), {});
        QCOMPARE(count_race_pages(book, RacePage::A5), 3);
        QCOMPARE(count_race_pages(book, RacePage::Roll150), 2);
        const QString pdf = compose(book, RacePage::A5, QStringLiteral("ten.pdf"));
        QCOMPARE(test::pdfPages(pdf), 3);
        QVERIFY(test::pdfText(pdf, 3).contains(t(QStringLiteral("race.lexicon"))));
        QVERIFY(!test::pdfText(pdf, 3).contains(QStringLiteral("CURVA")));
    }

    // A lexicon longer than the room after the last boxes starts there and goes on over the
    // next page, each entry once.
    void lexiconOverTwoPages()
    {
        Track track = raceTrack(gaps(14, 700));
        const QStringList tags{"wpm", "wps", "wpc", "wpv", "dz", "fz", "checkpoint", "dss"};
        int k = 0;
        for (TrackPoint &p : track)
            if (p.isNote() && k < tags.size()) p.note().openrally = {{tags[k++], QVariantMap()}};
        const RaceBook book = race_book_from_track(track, QStringLiteral("Long"), {});
        QCOMPARE(count_race_pages(book, RacePage::A5), 4);
        const QString pdf = compose(book, RacePage::A5, QStringLiteral("long.pdf"));
        QCOMPARE(test::pdfPages(pdf), 4);
        const QString third = test::pdfText(pdf, 3).simplified();
        const QString fourth = test::pdfText(pdf, 4).simplified();
        QCOMPARE(third.count(QRegularExpression(QStringLiteral("CURVA N\\d\\d"))), 4);
        QVERIFY(third.contains(t(QStringLiteral("race.lexicon"))));
        QVERIFY(!fourth.contains(t(QStringLiteral("race.lexicon"))));
        QVERIFY(!fourth.contains(QStringLiteral("CURVA")));
        for (const char *key : {"race.tag.wpm", "race.tag.wps", "race.tag.wpc", "race.tag.wpv", "race.tag.dz",
                                "race.tag.fz", "race.tag.cp", "race.tag.dss", "race.cap", "race.road.4"}) {
            const QString label = t(QString::fromLatin1(key));
            QVERIFY2(QString(third + u' ' + fourth).count(label) == 1, key);
        }
        QVERIFY(fourth.contains(QRegularExpression(QStringLiteral("4\\s*/\\s*4"))));
    }

    // Note 1 is 150 m before note 2 (green), note 2 is 900 m before note 3 (white); note 3
    // carries danger 3 (red frame) and the far threshold makes every cell green.
    void greenCellAndDangerFrame()
    {
        Track track = raceTrack({150, 900, 900});
        int k = 0;
        for (TrackPoint &p : track)
            if (p.isNote() && ++k == 3) p.note().openrally = {{QStringLiteral("danger"), 3}};
        const RaceBook book = race_book_from_track(track, QStringLiteral("Near"), {});
        QVERIFY(std::abs(book.box(0).next_m - 150) < 1);
        const int dpi = 100;
        const auto cellA = [&](const QImage &img, int box) {
            return pixelAtMm(img, dpi, 1.5 + 3.0, 17.5 + box * 37.5 + 18.0);
        };
        const QImage page = renderPage(compose(book, RacePage::A5, "near.pdf"), 1, dpi, m_dir.path());
        QVERIFY(!page.isNull());
        QVERIFY2(isGreen(cellA(page, 0)), qPrintable(cellA(page, 0).name()));
        QVERIFY2(!isGreen(cellA(page, 1)), qPrintable(cellA(page, 1).name()));
        QVERIFY(!isGreen(cellA(page, 3))); // the last note has none after it
        // The red frame runs just inside the black one on every side of the danger box only.
        const double top = 17.5 + 2 * 37.5;
        QVERIFY(isRed(pixelAtMm(page, dpi, 1.5 + 0.9, top + 18.0)));
        QVERIFY(isRed(pixelAtMm(page, dpi, 1.5 + 60.0, top + 0.9)));
        QVERIFY(isRed(pixelAtMm(page, dpi, 1.5 + 145.0 - 0.9, top + 18.0)));
        QVERIFY(!isRed(pixelAtMm(page, dpi, 1.5 + 0.9, 17.5 + 37.5 + 18.0)));

        const QImage wide = renderPage(compose(book, RacePage::A5, "far.pdf", 1000.0), 1, dpi, m_dir.path());
        QVERIFY(isGreen(cellA(wide, 1)));
    }

    void dangerMarks()
    {
        Track track = raceTrack(gaps(4, 700));
        int k = 0;
        for (TrackPoint &p : track)
            if (p.isNote()) p.note().openrally = {{QStringLiteral("danger"), k++}};
        const RaceBook book = race_book_from_track(track, QStringLiteral("Danger"), {});
        QCOMPARE(book.box(2).danger, 2);
        // The boxes only (the lexicon below them shows each mark once more): 4 boxes from
        // 17.5 mm down, in points.
        const QString text =
            test::runTool("pdftotext", {"-f", "1", "-l", "1", "-layout", "-x", "0", "-y", "50", "-W", "420",
                                        "-H", "424", compose(book, RacePage::A5, "danger.pdf"), "-"});
        QCOMPARE(text.count(QStringLiteral("!!!")), 1);
        QCOMPARE(text.count(QRegularExpression(QStringLiteral("(^|[^!])!!([^!]|$)"))), 1);
        QCOMPARE(text.count(QRegularExpression(QStringLiteral("(^|[^!])!([^!]|$)"))), 1);
    }

    // A target that cannot be written, a cancel and a failure leave no file and an earlier
    // one intact.
    void failuresLeaveNoFile()
    {
        const RaceBook book = race_book_from_track(raceTrack(gaps(8, 700)), QStringLiteral("Fail"), {});
        RaceJob job;
        job.path = m_dir.filePath(QStringLiteral("missing/folder/out.pdf"));
        QCOMPARE(compose_race_pdf(job, book).kind, PdfOutcome::Kind::OpenFailed);
        QVERIFY(!QFileInfo::exists(job.path));

        job.path = m_dir.filePath(QStringLiteral("kept.pdf"));
        {
            QFile f(job.path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("earlier");
        }
        int calls = 0;
        const PdfOutcome r = compose_race_pdf(job, book, [&](int done, int total) {
            ++calls;
            return done < total / 2;
        });
        QCOMPARE(r.kind, PdfOutcome::Kind::Cancelled);
        QVERIFY(calls > 1);
        QFile f(job.path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("earlier"));
        QCOMPARE(QDir(m_dir.path()).entryList({"kept.pdf*"}, QDir::Files | QDir::Hidden).size(), 1);
    }

    void pageNames()
    {
        QCOMPARE(race_page_from_name("A5"), std::optional<RacePage>(RacePage::A5));
        QCOMPARE(race_page_from_name("roll150"), std::optional<RacePage>(RacePage::Roll150));
        QCOMPARE(race_page_from_name("a4"), std::optional<RacePage>(RacePage::A4));
        QVERIFY(!race_page_from_name("letter"));
    }

    // No notes: one page with the band only.
    void emptyRoadbook()
    {
        const QString pdf =
            compose(race_book_from_track({}, QStringLiteral("Empty"), {}), RacePage::A5, "e.pdf");
        QCOMPARE(test::pdfPages(pdf), 1);
        QVERIFY(test::pdfText(pdf, 1).contains(QRegularExpression(QStringLiteral("1\\s*/\\s*1"))));
    }
};

VEXA_CORE_TEST_MAIN(TestRacePdf)
#include "test_racepdf.moc"
