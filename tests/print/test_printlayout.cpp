/*
 * Checks how a roadbook is laid out on paper and written as a PDF, from pure page arithmetic up to
 * finished files read back with external PDF tools. FakeSource supplies solid-colour pictures of
 * chosen sizes, so the expected page breaks and pixel heights can be worked out by hand. The
 * geometry cases pin the pixel constants for A4 at 300 dpi; the composition cases then rely on
 * them, above all on 472 as the height of a capped row. Composition runs go through a job from
 * a4Job, a FakeSource and compose_pdf, and write into a temporary folder of their own.
 */
#include "common/atomicfile.h"
#include "popplertools.h"
#include "print/pagegeometry.h"
#include "print/pdfcomposer.h"
#include "print/pdfjpegsplicer.h"
#include "print/pdfnames.h"
#include "print/rowpicture.h"
#include "testmain.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

#include <stdexcept>

using namespace vexa;

namespace {

// Sheet pictures made up for the composition: a header, a title and `rows` rows of one size.
class FakeSource : public PrintSource
{
public:
    QSize header{616, 184};
    QSize title{598, 49};
    // Sizes before scaling to paper. An empty size is allowed and stands for a row without a
    // picture.
    QVector<QSize> rows;
    // Index of the row whose picture throws; -1 matches no index, so by default nothing fails.
    int throwAt = -1;
    // Counts the row pictures handed out, which shows how far a composition got before it was
    // stopped.
    int rendered = 0;

    QColor rowColour{0x40, 0x80, 0x20};

    QImage header_picture() override { return picture(header, Qt::cyan); }
    QImage title_picture() override { return picture(title, Qt::yellow); }
    QVector<QSize> row_sizes() override { return rows; }
    QImage row_picture(int i) override
    {
        // Thrown before the counter moves, so a failed row is not counted as rendered.
        if (i == throwAt) throw std::runtime_error("row picture failed");
        ++rendered;
        return picture(rows[i], rowColour);
    }

private:
    static QImage picture(const QSize &s, const QColor &c)
    {
        // An empty size gives a null image, as a source with nothing to show would.
        if (s.isEmpty()) return {};
        QImage img(s, QImage::Format_RGB32);
        img.fill(c);
        return img;
    }
};

// Every object the cross-reference table names starts where the table says.
bool crossReferencesSound(const QByteArray &pdf)
{
    // The last startxref is the one that counts in a PDF. The keyword and its newline are 10
    // bytes, and the first line after them is the byte offset of the table.
    const auto sx = pdf.lastIndexOf("startxref\n");
    if (sx < 0) return false;
    const qint64 x = pdf.mid(sx + 10, 20).trimmed().split('\n').value(0).trimmed().toLongLong();
    // Accepts just a classic table whose first section starts at object 0. The 7 matched bytes put
    // the object count at x + 7, running to the end of that line.
    if (!pdf.mid(x).startsWith("xref\n0 ")) return false;
    const auto lineEnd = pdf.indexOf('\n', x + 5);
    const int count = pdf.mid(x + 7, lineEnd - x - 7).toInt();
    // Entry 0 heads the list of free objects and has no body, so checking starts at 1.
    for (int i = 1; i < count; ++i) {
        // Table entries are exactly 20 bytes: a 10-digit offset, a space, a 5-digit generation, a
        // space, then the type letter at index 17. Entry i therefore starts 20 * i bytes after the
        // count line, and a shorter piece means the table is cut off.
        const QByteArray entry = pdf.mid(lineEnd + 1 + 20 * i, 20);
        if (entry.size() != 20) return false;
        // Entries marked n are in use, and their offset must land on "i 0 obj"; free entries are
        // passed over.
        if (entry.at(17) == 'n' && !pdf.mid(entry.left(10).toLongLong()).startsWith(QByteArray(QByteArray::number(i) + " 0 obj")))
            return false;
    }
    // A table holding nothing but entry 0 would pass the loop unchecked, so it is refused here.
    return count > 1;
}

// The layout has zero margins because PageGeometry takes its own margin m off the full sheet.
PdfJob a4Job(const QString &path, QPageLayout::Orientation o = QPageLayout::Portrait)
{
    PdfJob job;
    job.path = path;
    job.layout = QPageLayout(QPageSize(QPageSize::A4), o, QMarginsF());
    job.title = QStringLiteral("Rally dei Test");
    return job;
}

} // namespace

// The printed page's geometry, the dry run, the names and the composition's outcomes.
class TestPrintLayout : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // A4 is 210 × 297 mm, so 300 dpi gives 210 / 25.4 * 300 = 2480 px by 3508 px, and landscape
    // swaps the two. The remaining figures come from for_paper with those pixels: the margin of 99
    // on both sides leaves 2282 px of width, and the content ends at 99 + 3310 = 3409.
    void a4Geometry()
    {
        const PageGeometry a4 =
            PageGeometry::for_layout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, {}), 300);
        QCOMPARE(QSize(a4.pw, a4.ph), QSize(2480, 3508));
        const PageGeometry turned =
            PageGeometry::for_layout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, {}), 300);
        QCOMPARE(QSize(turned.pw, turned.ph), QSize(3508, 2480));
        const PageGeometry g = PageGeometry::for_paper(2480, 3508, 300);
        QCOMPARE(g.m, 99);
        QCOMPARE(g.W, 2480 - 198);
        QCOMPARE(g.bottom, 99 + 3508 - 198);
        QCOMPARE(g.max_row_h, 472);
        QCOMPARE(g.row_gap, 35);
        QCOMPARE(g.header_box_h, int(0.25 * (3508 - 198)));
        QCOMPARE(g.title_box_h, int(0.07 * (3508 - 198)));
        QCOMPARE(g.picture_space, 24);
        QCOMPARE(g.number_baseline, 239);
        QCOMPARE(g.rule_y, 329);
        QCOMPARE(g.first_row_top, 349);
        // The logo box ends at 109 + 240 = 349, exactly where the first row of a continuation page
        // begins.
        QCOMPARE(g.logo_box, QRect(109, 109, 480, 240));
        // A low resolution is raised to 150 dpi; a zero paper size to 1 px.
        QCOMPARE(PageGeometry::for_paper(0, 0, 72).dpi, 150);
        QCOMPARE(PageGeometry::for_paper(0, 0, 72).pw, 1);
    }

    void rowPaperSize_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("paper");
        // 602 × 160 grows to 2282 wide, 606 high: capped at 40 mm with the width following.
        QTest::newRow("screen row, capped") << QSize(602, 160) << QSize(int(2282 * (472.0 / 606)), 472);
        // 1000 × 100 grows by 2.282 to 228 px high, under the limit of 472, so the full width is
        // kept.
        QTest::newRow("flat row, width only") << QSize(1000, 100) << QSize(2282, 228);
        QTest::newRow("empty picture") << QSize(0, 160) << QSize();
    }
    void rowPaperSize()
    {
        QFETCH(QSize, picture);
        QFETCH(QSize, paper);
        QCOMPARE(row_paper_size(picture, PageGeometry::for_paper(2480, 3508, 300)), paper);
    }

    // Six rows of the largest height fill an A4 continuation page; the seventh starts a new
    // one, at the first row top. An empty picture is left out without taking room.
    void dryRunBreaksPages()
    {
        // On a continuation page six rows and five gaps take 6 * 472 + 5 * 35 = 3007 px, from 349
        // to 3356, within the bottom at 3409. A seventh row would reach 3863.
        const PageGeometry g = PageGeometry::for_paper(2480, 3508, 300);
        QVector<QSize> rows(30, QSize(602, 160));
        rows[3] = QSize();
        const PagePlan plan = plan_pages(g, QSize(616, 184), QSize(598, 49), rows);
        // Indexed by page number, which starts at 1. Page 0 marks a row that was not placed, so
        // those are kept out of the tally.
        QVector<int> perPage(plan.pages + 1, 0);
        for (const auto &r : plan.rows)
            if (r.page) ++perPage[r.page];
        QCOMPARE(plan.rows[3].page, 0);
        // Page 1 is left out because the header and title take room there, and the last page
        // because it may be partly filled.
        for (int p = 2; p < plan.pages; ++p)
            QCOMPARE(perPage[p], 6);
        const auto firstOnPage = [&](int page) {
            for (const auto &r : plan.rows)
                if (r.page == page) return r;
            return PagePlan::Row{};
        };
        QCOMPARE(firstOnPage(2).top, g.first_row_top);
        QCOMPARE(firstOnPage(3).top, g.first_row_top);
        // The header grows to the usable width (its box is tall enough) and is followed by the
        // title and their spaces.
        QCOMPARE(plan.header.width(), g.W);
        QCOMPARE(plan.title_top, g.m + plan.header.height() + g.picture_space);
        int rowsCounted = 0;
        for (int p = 1; p <= plan.pages; ++p)
            rowsCounted += perPage[p];
        // Thirty rows less the empty one.
        QCOMPARE(rowsCounted, 29);
        // No sheet rows: one page.
        QCOMPARE(plan_pages(g, QSize(616, 184), QSize(598, 49), {}).pages, 1);
    }

    // The title wins over the GPX name, and "roadbook" is used when both are empty. A slash
    // becomes an underscore, since it would otherwise split the name into folders.
    void names_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("gpx");
        QTest::addColumn<QString>("name");
        QTest::newRow("title") << "Baja Aragón"
                               << "track"
                               << "Baja Aragón.pdf";
        QTest::newRow("title, no gpx") << "Giro"
                                       << ""
                                       << "Giro.pdf";
        QTest::newRow("gpx only") << ""
                                  << "morning_ride"
                                  << "morning_ride.pdf";
        QTest::newRow("neither") << ""
                                 << ""
                                 << "roadbook.pdf";
        QTest::newRow("separator in title") << "Rally 2026/27"
                                            << ""
                                            << "Rally 2026_27.pdf";
    }
    void names()
    {
        QFETCH(QString, title);
        QFETCH(QString, gpx);
        QFETCH(QString, name);
        QCOMPARE(proposed_pdf_name(title, gpx), name);
        // The proposed folder is that of the roadbook file; with no such file it is the current
        // directory.
        QCOMPARE(QFileInfo(proposed_pdf_path(title, gpx, QStringLiteral("/data/rb/x.json"))).absolutePath(),
                 QStringLiteral("/data/rb"));
        QCOMPARE(QFileInfo(proposed_pdf_path(title, gpx, QString())).absolutePath(), QDir::currentPath());
    }

    void extensionAndPlaceholder()
    {
        // The ending is matched without regard to case and just at the very end of the name, so
        // "mio.PDF" stays as it is while "mio.pdf.txt" gains a second ending.
        QCOMPARE(with_pdf_extension(QStringLiteral("/tmp/mio")), QStringLiteral("/tmp/mio.pdf"));
        QCOMPARE(with_pdf_extension(QStringLiteral("/tmp/mio.PDF")), QStringLiteral("/tmp/mio.PDF"));
        QCOMPARE(with_pdf_extension(QStringLiteral("/tmp/mio.pdf.txt")),
                 QStringLiteral("/tmp/mio.pdf.txt.pdf"));
        // The placeholder is recognised by its Italian opening words, ignoring case and leading
        // spaces; the English wording and an empty title do not count as one.
        QVERIFY(is_placeholder_title(QStringLiteral("Inserire un nome per il RoadBook")));
        QVERIFY(is_placeholder_title(QStringLiteral("  INSERIRE UN NOME qui")));
        QVERIFY(!is_placeholder_title(QStringLiteral("Enter a name for the RoadBook")));
        QVERIFY(!is_placeholder_title(QString()));
    }

    // The frame and the separator lines are black, 6 px wide, the inside untouched.
    void rowMarks()
    {
        QImage img(200, 80, QImage::Format_RGB32);
        img.fill(Qt::white);
        // Lines are centred on their position. The separator at 50 covers x = 47 to 52, while half
        // of the frame's width falls outside the picture, leaving 3 px visible at x = 0 to 2.
        mark_row_picture(img, {50, 120});
        QCOMPARE(QColor(img.pixel(0, 40)), QColor(Qt::black));
        QCOMPARE(QColor(img.pixel(2, 40)), QColor(Qt::black));
        QCOMPARE(QColor(img.pixel(3, 40)), QColor(Qt::white));
        QCOMPARE(QColor(img.pixel(199, 79)), QColor(Qt::black));
        QCOMPARE(QColor(img.pixel(50, 40)), QColor(Qt::black));
        QCOMPARE(QColor(img.pixel(47, 40)), QColor(Qt::black));
        QCOMPARE(QColor(img.pixel(53, 40)), QColor(Qt::white));
        QCOMPARE(QColor(img.pixel(120, 10)), QColor(Qt::black));
        QCOMPARE(QColor(img.pixel(90, 40)), QColor(Qt::white));
    }

    // A transparent picture is flattened onto white, scaled to fit, and JPEG-compressed.
    void paperPicture()
    {
        QImage clear(100, 40, QImage::Format_ARGB32);
        clear.fill(Qt::transparent);
        const QImage out = paper_row_picture(clear, QSize(400, 200));
        // The width allows a factor of 4 and the height 5; the smaller one keeps the proportions,
        // giving 400 × 160.
        QCOMPARE(out.size(), QSize(400, 160));
        QVERIFY(!out.hasAlphaChannel());
        // JPEG compression is lossy, so white is accepted within 2 levels.
        QVERIFY(qAbs(QColor(out.pixel(200, 80)).lightness() - 255) <= 2);
    }

    // The composed file: page total from the dry run, every page numbered, the title from
    // page 2 on, rows as JPEG pictures of their paper size.
    void composedPdf()
    {
        QTemporaryDir dir;
        FakeSource src;
        src.rows = QVector<QSize>(20, QSize(602, 160));
        const PdfJob job = a4Job(dir.filePath(QStringLiteral("out.pdf")));
        // Counted before composing, so the total printed as "di N" is checked against a figure
        // obtained separately.
        const int expected = count_pdf_pages(job, src);
        const PdfOutcome r = compose_pdf(job, src);
        QCOMPARE(int(r.kind), int(PdfOutcome::Kind::Written));
        QCOMPARE(r.pages, expected);
        QCOMPARE(test::pdfPages(job.path), expected);
        QVERIFY(test::pdfPageSize(job.path).contains(QStringLiteral("A4")));
        for (int p = 1; p <= expected; ++p)
            QVERIFY(
                test::pdfText(job.path, p).contains(QStringLiteral("Pagina %1 di %2").arg(p).arg(expected)));
        // Page 1 carries the title as a picture, in which text extraction finds nothing.
        QVERIFY(!test::pdfText(job.path, 1).contains(QStringLiteral("Rally dei Test")));
        QVERIFY(test::pdfText(job.path, 2).contains(QStringLiteral("Rally dei Test")));
        int rows = 0;
        for (const auto &img : test::pdfImages(job.path)) {
            QCOMPARE(img.encoding, QStringLiteral("jpeg"));
            // 472 is the capped row height, so a match shows the row was stored at its paper size.
            rows += img.height == 472;
        }
        QCOMPARE(rows, 20);
    }

    // The rows' JPEG data goes into the file as made, not compressed once more by the PDF
    // engine; the file stays sound around it, and a reader shows the row, not a stand-in.
    void rowJpegKeptAsMade()
    {
        QVERIFY(PdfJpegSplicer::works());
        QTemporaryDir dir;
        FakeSource src;
        src.rowColour = QColor(0xc0, 0x30, 0x30);
        src.rows = QVector<QSize>(9, QSize(602, 160));
        const PdfJob job = a4Job(dir.filePath(QStringLiteral("kept.pdf")));
        QCOMPARE(int(compose_pdf(job, src).kind), int(PdfOutcome::Kind::Written));
        QFile f(job.path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray pdf = f.readAll();
        // Replacing image data changes object lengths, so offsets recorded for later objects have
        // to be corrected to match.
        QVERIFY(crossReferencesSound(pdf));

        const QImage row = src.row_picture(0);
        // 602 × 160 at full width would be 2282 × 606; capping the height at 472 brings the width
        // to 2282 * 472 / 606 = 1777.
        const QImage onPaper = paper_row_image(row, QSize(1777, 472)); // the row's paper size
        const QByteArray expected = row_jpeg(onPaper);
        QVERIFY(!expected.isEmpty());
        // The nine rows are identical, so the same JPEG bytes must occur nine times, once for
        // each.
        QCOMPARE(pdf.count(expected), 9);

        test::runTool("pdfimages", {"-j", job.path, dir.filePath("img")});
        const QStringList files = QDir(dir.path()).entryList({QStringLiteral("img-*")}, QDir::Files, QDir::Name);
        QCOMPARE(files.size(), 11); // header, title, nine rows
        // Sorted by name the pictures follow extraction order: index 0 is the header, 1 the title,
        // 2 the first row.
        QFile extracted(dir.filePath(files[2]));
        QVERIFY(extracted.open(QIODevice::ReadOnly));
        QCOMPARE(extracted.readAll(), expected);
        const QImage shown(dir.filePath(files.last()));
        QCOMPARE(shown.size(), onPaper.size());
        const QColor c = shown.pixelColor(shown.width() / 2, shown.height() / 2);
        QVERIFY2(qAbs(c.red() - 0xc0) < 8 && qAbs(c.green() - 0x30) < 8, qPrintable(c.name()));
    }

    // Bytes that are not what the splice expects pass through unchanged and are reported.
    void unexpectedBytesPassThrough()
    {
        QByteArray out;
        QBuffer target(&out);
        target.open(QIODevice::WriteOnly);
        PdfJpegSplicer splicer(&target);
        splicer.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
        // The image announced here is 10 px wide, whereas the object written next says 9 and has
        // no stream data.
        splicer.begin_image(QByteArray("\xff\xd8 not drawn"), QSize(10, 10));
        splicer.write("7 0 obj\n<<\n/Type /XObject\n/Subtype /Image\n/Width 9\n>>\nendobj\n");
        QVERIFY(!splicer.end_image());
        splicer.begin_tail();
        // There is no cross-reference table ahead of this trailer, so there are no offsets to
        // correct.
        splicer.write("trailer\n<<\n>>\nstartxref\n12\n%%EOF\n");
        QVERIFY(!splicer.end_tail());
        QCOMPARE(out, QByteArray("7 0 obj\n<<\n/Type /XObject\n/Subtype /Image\n/Width 9\n>>\nendobj\n"
                                 "trailer\n<<\n>>\nstartxref\n12\n%%EOF\n"));
        // The count must match the bytes that reached the target, since offsets in the file depend
        // on it.
        QCOMPARE(splicer.written(), qint64(out.size()));
    }

    // Landscape A4: the same rules on the turned page (fewer rows per page).
    void landscape()
    {
        QTemporaryDir dir;
        FakeSource src;
        src.rows = QVector<QSize>(12, QSize(602, 160));
        const PdfJob job = a4Job(dir.filePath(QStringLiteral("l.pdf")), QPageLayout::Landscape);
        const PdfOutcome r = compose_pdf(job, src);
        QCOMPARE(int(r.kind), int(PdfOutcome::Kind::Written));
        QVERIFY(test::pdfPageSize(job.path).startsWith(QStringLiteral("842 x 595")));
        QCOMPARE(test::pdfPages(job.path), r.pages);
        // The turned page ends at 99 + 2480 - 198 = 2381. Four capped rows on a continuation page
        // reach 349 + 4 * 472 + 3 * 35 = 2342, and a fifth would not fit.
        const PageGeometry g = PageGeometry::for_paper(3508, 2480, 300);
        QCOMPARE(r.pages, plan_pages(g, src.header, src.title, src.rows).pages);
    }

    // However it ends without a complete file, an earlier PDF at the target stays as it was
    // and no temporary file is left beside it.
    void failuresLeaveNoFile()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("old.pdf"));
        // A false result means the write succeeded. This file is the one that has to survive the
        // runs below.
        QVERIFY(!write_file_atomically(target, "earlier"));

        FakeSource failing;
        failing.rows = QVector<QSize>(10, QSize(602, 160));
        // Rows 0 to 3 are delivered first, so the failure comes in mid-composition; the exception
        // is turned into a Failed outcome carrying its message.
        failing.throwAt = 4;
        PdfOutcome r = compose_pdf(a4Job(target), failing);
        QCOMPARE(int(r.kind), int(PdfOutcome::Kind::Failed));
        QCOMPARE(r.error, QStringLiteral("row picture failed"));

        FakeSource src;
        src.rows = QVector<QSize>(200, QSize(602, 160));
        // Returning false from the progress callback cancels. Here that happens once done reaches
        // 3, long before 200 rows are rendered.
        r = compose_pdf(a4Job(target), src, [](int done, int) { return done < 3; });
        QCOMPARE(int(r.kind), int(PdfOutcome::Kind::Cancelled));
        QVERIFY(src.rendered < 200);
        // Cancelled as the last rows were written: still no file.
        FakeSource few;
        few.rows = QVector<QSize>(4, QSize(602, 160));
        // This callback first refuses when done equals total, the last moment at which cancelling
        // can still keep the file from appearing.
        r = compose_pdf(a4Job(target), few, [](int done, int total) { return done < total; });
        QCOMPARE(int(r.kind), int(PdfOutcome::Kind::Cancelled));

        QFile f(target);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("earlier"));
        // The complete listing is compared, so a leftover temporary file under whatever name would
        // show up.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("old.pdf")});

        r = compose_pdf(a4Job(dir.filePath(QStringLiteral("missing/folder/x.pdf"))), src);
        QCOMPARE(int(r.kind), int(PdfOutcome::Kind::OpenFailed));
        QVERIFY(!r.error.isEmpty());
        // A missing folder is reported as OpenFailed and is not created along the way.
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("missing"))));
    }
};

VEXA_CORE_TEST_MAIN(TestPrintLayout)
#include "test_printlayout.moc"
