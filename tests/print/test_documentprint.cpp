#include <QApplication>

#include "../edit/edittrack.h"
#include "files/documentio.h"
#include "popplertools.h"
#include "print/documentprintsource.h"
#include "print/pagegeometry.h"
#include "sheet/iconlibrary.h"
#include "sheet/sheetheader.h"
#include "testmain.h"
#include "track/roadbookdocument.h"

#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace vexa;

namespace {

// Share of the picture's pixels (every third one) that are not near white.
double inkShare(const QImage &img)
{
    int ink = 0, all = 0;
    for (int y = 0; y < img.height(); y += 3)
        for (int x = 0; x < img.width(); x += 3, ++all)
            ink += qGray(img.pixel(x, y)) < 200;
    return all ? double(ink) / all : 0.0;
}

int imagesOfHeight(const QString &pdf, int height)
{
    int n = 0;
    for (const auto &img : test::pdfImages(pdf))
        n += img.height == height;
    return n;
}

// A logo of blue stripes.
QImage stripes(int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    for (int x = 0; x < w; x += 4)
        p.fillRect(x, 0, 2, h, QColor(20, 40, 200));
    return img;
}

const QPageLayout kA4(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF());

} // namespace

// The printed roadbook of a document with no editor window: the header block, the title and
// a row for every note, built from the document alone and composed as Create PDF composes.
class TestDocumentPrint : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_out;

    static std::unique_ptr<RoadbookDocument> blueHills()
    {
        auto doc = std::make_unique<RoadbookDocument>();
        const QString path = test::dataFile(QStringLiteral("roadbook/blue_hills_drawn.json"));
        if (open_document(*doc, path, IconLibrary(test::resourceDir())).outcome !=
            OpenedRoadbook::Outcome::Opened)
            return {};
        return doc;
    }

private Q_SLOTS:
    void pagesOfAnOpenedRoadbook_data()
    {
        QTest::addColumn<QPageLayout>("layout");
        QTest::addColumn<int>("perPage"); // rows of the largest height on a continuation page
        QTest::newRow("a4 portrait") << kA4 << 6;
        QTest::newRow("a4 landscape")
            << QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF()) << 4;
    }
    void pagesOfAnOpenedRoadbook()
    {
        QFETCH(QPageLayout, layout);
        QFETCH(int, perPage);
        const auto doc = blueHills();
        QVERIFY(doc);
        DocumentPrintSource source(*doc, stripes(900, 300), layout);
        QCOMPARE(source.row_count(), 48);
        QCOMPARE(source.row_sizes().size(), 48);

        const QString path = m_out.filePath(QStringLiteral("doc.pdf"));
        const PdfJob job = source.job(path);
        QCOMPARE(job.title, QStringLiteral("Blue Hills, Massachusetts"));
        QCOMPARE(job.layout.orientation(), layout.orientation());
        const int counted = count_pdf_pages(job, source);
        const PdfOutcome r = compose_pdf(job, source);
        QCOMPARE(r.kind, PdfOutcome::Kind::Written);
        QCOMPARE(r.pages, counted);
        QCOMPARE(test::pdfPages(path), r.pages);
        const int rowH = PageGeometry::for_layout(layout, 300).max_row_h;
        QCOMPARE(imagesOfHeight(path, rowH), 48);
        int onPage2 = 0;
        for (const auto &img : test::pdfImages(path))
            onPage2 += img.page == 2 && img.height == rowH;
        QCOMPARE(onPage2, perPage);
        QVERIFY(test::pdfText(path, r.pages).contains(QStringLiteral("Pagina %1 di %1").arg(r.pages)));
        QVERIFY(test::pdfText(path, 2).contains(QStringLiteral("Blue Hills, Massachusetts")));
    }

    // Every picture shows something: the header's figures and logo, the title, and each row's
    // frame, tulip and texts, at the print resolution.
    void picturesAreDrawn()
    {
        const auto doc = blueHills();
        QVERIFY(doc);
        DocumentPrintSource source(*doc, stripes(900, 300), kA4);
        const QImage header = source.header_picture();
        const QImage title = source.title_picture();
        QVERIFY(!header.isNull());
        QVERIFY(!title.isNull());
        QVERIFY2(inkShare(header) > 0.05, qPrintable(QString::number(inkShare(header))));
        QVERIFY2(inkShare(title) > 0.01, qPrintable(QString::number(inkShare(title))));
        // Sharper than the screen: the header about as wide as the usable width.
        QVERIFY2(header.width() > 2000, qPrintable(QString::number(header.width())));

        const QVector<QSize> sizes = source.row_sizes();
        for (const int i : {0, 23, 47}) {
            QVERIFY(!sizes[i].isEmpty());
            const QImage row = source.row_picture(i);
            QVERIFY(!row.isNull());
            QVERIFY2(row.width() > 2 * sizes[i].width(), qPrintable(QString::number(row.width())));
            QCOMPARE(row.width() * sizes[i].height() / sizes[i].width(), row.height());
            const double ink = inkShare(row);
            QVERIFY2(ink > 0.02 && ink < 0.6, qPrintable(QString::number(ink)));
            QCOMPARE(qGray(row.pixel(1, row.height() / 2)), 0); // the frame
        }
    }

    // A roadbook longer than the rows built at a time: every row is printed, each shows its own
    // note, and a row's picture does not depend on the stretch built before it.
    void longRoadbookInStretches()
    {
        constexpr int notes = 2 * DocumentPrintSource::STRETCH_ROWS + 22;
        QStringList layout;
        for (int i = 0; i < notes; ++i)
            layout << QStringLiteral("n") << QStringLiteral("p");
        RoadbookDocument doc;
        RoadbookDocument::Replacement what;
        what.title = QStringLiteral("Long");
        doc.replace(test::makeTrack(layout.join(QLatin1Char(' '))), what);
        int k = 0;
        for (TrackPoint &p : doc.database_traccia)
            if (p.isNote()) p.note().testo = QStringLiteral("NOTE %1").arg(++k);

        DocumentPrintSource inOrder(doc, QImage(), kA4);
        QCOMPARE(inOrder.row_count(), notes);
        const QVector<QSize> sizes = inOrder.row_sizes();
        QCOMPARE(sizes.size(), notes);
        QVERIFY(!sizes.first().isEmpty());
        QVERIFY(std::all_of(sizes.cbegin(), sizes.cend(), [&](const QSize &s) { return s == sizes.first(); }));
        const int edge = DocumentPrintSource::STRETCH_ROWS;
        const QList<int> probes{0, edge - 1, edge, edge + 1, 2 * edge, notes - 1};
        QMap<int, QImage> pictures;
        for (int i = 0; i < notes; ++i) {
            const QImage row = inOrder.row_picture(i);
            QVERIFY2(!row.isNull() && inkShare(row) > 0.01, qPrintable(QString::number(i)));
            if (probes.contains(i)) pictures.insert(i, row);
        }
        QVERIFY(inOrder.row_picture(notes).isNull());
        // Each note's own caption and number: no two rows alike, across stretches too.
        for (const int a : probes)
            for (const int b : probes)
                if (a < b) QVERIFY2(pictures[a] != pictures[b], qPrintable(QStringLiteral("%1 %2").arg(a).arg(b)));

        DocumentPrintSource backwards(doc, QImage(), kA4);
        for (auto it = probes.crbegin(); it != probes.crend(); ++it)
            QVERIFY2(backwards.row_picture(*it) == pictures[*it], qPrintable(QString::number(*it)));
    }

    // The header block the window shows and the document print builds: its parts by name, its
    // heights after the window's, the figures as the header writes them, the logo fitted to
    // its label from the full-size image.
    void headerBlock()
    {
        SheetHeader block(900);
        QCOMPARE(block.objectName(), QStringLiteral("HeaderBlock"));
        QCOMPARE(block.maximumHeight(), 234);
        QCOMPARE(block.title_frame->objectName(), QStringLiteral("TitleFrame"));
        QCOMPARE(block.title_frame->maximumHeight(), 45);
        QCOMPARE(block.title_edit->objectName(), QStringLiteral("titolo_roadbook"));
        QCOMPARE(block.lbl_km->font().pointSize(), SheetHeader::KM_FONT_PT);
        QCOMPARE(block.lbl_km_caption->text(), QStringLiteral("Km Totali:"));
        block.set_km(52.514);
        block.set_note_count(48);
        QCOMPARE(block.lbl_km->text(), QStringLiteral("52.51"));
        QCOMPARE(block.lbl_note->text(), QStringLiteral("48"));

        block.resize(617, 234);
        block.layout()->activate();
        const QPixmap full = QPixmap::fromImage(stripes(900, 300));
        block.fit_logo(full);
        QCOMPARE(block.logo->pixmap().height(), block.logo->height());
        block.fit_logo(QPixmap()); // a null image leaves the label as it was
        QCOMPARE(block.logo->pixmap().height(), block.logo->height());
    }

    // Nothing to print but the header: one page with the header and title pictures.
    void emptyDocument()
    {
        RoadbookDocument doc;
        DocumentPrintSource source(doc, QImage(), kA4);
        QCOMPARE(source.row_count(), 0);
        const QString path = m_out.filePath(QStringLiteral("empty.pdf"));
        const PdfOutcome r = compose_pdf(source.job(path), source);
        QCOMPARE(r.kind, PdfOutcome::Kind::Written);
        QCOMPARE(test::pdfPages(path), 1);
        QCOMPARE(test::pdfImages(path).size(), 2);
        QVERIFY(test::pdfText(path, 1).contains(QStringLiteral("Pagina 1 di 1")));
    }

    // The source works on its own copy: the document is not written (a caption never set
    // stays unset) and may go before the pictures are taken.
    void documentLeftAlone()
    {
        auto doc = std::make_unique<RoadbookDocument>();
        for (int i = 0; i < 6; ++i) {
            TrackPoint p;
            p.indice = i;
            p.lat_trackpoint = 45.0 + 0.002 * i;
            p.lon_trackpoint = 7.0 + 0.001 * (i % 2);
            p.waypoint_nota = i % 2 == 0 ? QVariant(i / 2 + 1) : nullValue();
            doc->database_traccia.append(p);
        }
        doc->database_traccia[2].note().cap_hdr = 90.0;
        doc->titolo = QStringLiteral("  Copy  ");
        const auto source = std::make_unique<DocumentPrintSource>(*doc, QImage(), kA4);
        QCOMPARE(source->row_count(), 3);
        QVERIFY(!doc->database_traccia[2].noteView().testo.has_value());
        QVERIFY(!doc->file_modificato_flag);
        QCOMPARE(source->job(QString()).title, QStringLiteral("Copy"));
        doc.reset();

        const QString path = m_out.filePath(QStringLiteral("copy.pdf"));
        const PdfOutcome r = compose_pdf(source->job(path), *source);
        QCOMPARE(r.kind, PdfOutcome::Kind::Written);
        QCOMPARE(imagesOfHeight(path, 472), 3);
    }
};

VEXA_GUI_TEST_MAIN(TestDocumentPrint)
#include "test_documentprint.moc"
