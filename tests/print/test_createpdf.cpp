#include <QApplication>

#include "../app/windowfixture.h"
#include "app/printflow.h"
#include "../editor/editorfixtures.h"
#include "clirun.h"
#include "popplertools.h"
#include "print/pdfnames.h"
#include "print/sheetprintsource.h"
#include "sheet/noterow.h"
#include "testmain.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPrinter>
#include <QProgressDialog>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <stdexcept>
#include <thread>

using namespace vexa;
using vexa::test::ScriptedDialogs;
using vexa::test::WindowFixture;

namespace {

// A window whose composition fails half way through its rows.
class FailingWindow : public MainWindow
{
public:
    using MainWindow::MainWindow;
    std::unique_ptr<PrintSource> _print_source() override
    {
        struct Failing : PrintSource
        {
            QImage header_picture() override { return {}; }
            QImage title_picture() override { return {}; }
            QVector<QSize> row_sizes() override { return QVector<QSize>(8, QSize(600, 160)); }
            QImage row_picture(int i) override
            {
                if (i == 5) throw std::runtime_error("row 6 could not be drawn");
                QImage img(600, 160, QImage::Format_RGB32);
                img.fill(Qt::white);
                return img;
            }
        };
        return std::make_unique<Failing>();
    }
};

// Mean difference per colour channel (0-255) of two pictures of one size.
double meanDifference(const QImage &a, const QImage &b)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int r = 0; r < x.height(); ++r) {
        const auto *p = reinterpret_cast<const QRgb *>(x.constScanLine(r));
        const auto *q = reinterpret_cast<const QRgb *>(y.constScanLine(r));
        for (int c = 0; c < x.width(); ++c)
            sum += qAbs(qRed(p[c]) - qRed(q[c])) + qAbs(qGreen(p[c]) - qGreen(q[c])) + qAbs(qBlue(p[c]) - qBlue(q[c]));
    }
    return sum / (3.0 * x.width() * x.height());
}

int imagesOnPage(const QString &pdf, int page, int height)
{
    int n = 0;
    for (const auto &img : test::pdfImages(pdf))
        n += img.page == page && img.height == height;
    return n;
}

} // namespace

// Create PDF in the window: the dialogs and their order, the names, the sheet's own rows on
// paper, and every way it can end.
class TestCreatePdf : public QObject
{
    Q_OBJECT
private:
    WindowFixture m_fx;
    QTemporaryDir m_out;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<MainWindow> m_w;

    void fill(MainWindow &w, int notes)
    {
        w.database_traccia = test::makeTrack(notes, notes);
        w.refresh_after_track_change(RefreshKind::Load);
        QApplication::processEvents();
    }
    // Print dialog accepted, then the save dialog answered with `path`.
    void answerPrintAndSave(const QString &path, bool placeholderBox = false)
    {
        m_dialogs->answer(true);
        if (placeholderBox) m_dialogs->answerButton(QMessageBox::Ok);
        m_dialogs->answer(path);
        m_dialogs->answerButton(QMessageBox::Ok);
    }
    QStringList kinds() const
    {
        QStringList k;
        for (const auto &s : m_dialogs->shown)
            k << s.kind;
        return k;
    }
    void checkRestored(MainWindow &w)
    {
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(w.act_crea_pdf->isEnabled());
        QVERIFY(w.statusBar()->currentMessage() != t(QStringLiteral("status.pdf_working")));
    }

private Q_SLOTS:
    void init()
    {
        m_fx.startCase();
        m_dialogs = std::make_unique<ScriptedDialogs>();
        m_w = std::make_unique<MainWindow>(m_dialogs.get(), nullptr, m_fx.options());
        m_w->show();
        QApplication::processEvents();
    }
    void cleanup()
    {
        m_w.reset();
        m_dialogs.reset();
    }

    void printEntryRunsCreatePdf()
    {
        fill(*m_w, 2);
        QVERIFY(m_w->act_crea_pdf->isEnabled());
        QCOMPARE(m_w->act_crea_pdf->shortcut(), QKeySequence(QKeySequence::Print));
        m_w->act_crea_pdf->trigger(); // the print dialog is refused: nothing else happens
        QCOMPARE(kinds(), QStringList{QStringLiteral("print")});
        checkRestored(*m_w);
    }

    // An empty sheet: one page with the header and title pictures and "Pagina 1 di 1"; the
    // name proposed is "roadbook.pdf" in the working folder.
    void emptySheet()
    {
        const QString path = m_out.filePath(QStringLiteral("empty.pdf"));
        answerPrintAndSave(path);
        m_w->crea_pdf();
        QCOMPARE(kinds(), (QStringList{"print", "save", "progress", "message"}));
        QCOMPARE(m_dialogs->shown[1].title, QStringLiteral("Salva come PDF"));
        QCOMPARE(m_dialogs->shown[1].filter, QStringLiteral("PDF (*.pdf)"));
        QCOMPARE(m_dialogs->shown[1].dir, QDir(QDir::currentPath()).filePath(QStringLiteral("roadbook.pdf")));
        QCOMPARE(m_dialogs->shown[3].title, QStringLiteral("Info"));
        QCOMPARE(m_dialogs->shown[3].text, QStringLiteral("PDF saved to: ") + path);
        QCOMPARE(m_w->statusBar()->currentMessage(), QStringLiteral("PDF saved to: ") + path);
        QCOMPARE(test::pdfPages(path), 1);
        QVERIFY(test::pdfText(path, 1).contains(QStringLiteral("Pagina 1 di 1")));
        QCOMPARE(test::pdfImages(path).size(), 2);
        checkRestored(*m_w);
    }

    // Twenty rows of the largest height: six on every full continuation page, the seventh on
    // the next; the page total of the dry run is on every page. The title is printed from
    // page 2 on, the logo on each of those pages.
    void rowsAndPages()
    {
        fill(*m_w, 20);
        m_w->titolo_roadbook->setText(QStringLiteral("Baja Test"));
        const QString logo = m_out.filePath(QStringLiteral("logo.png"));
        QVERIFY(test::patternImage(900, 300).save(logo));
        QVERIFY(m_w->_set_logo_from_path(logo));
        const QString path = m_out.filePath(QStringLiteral("rows.pdf"));
        answerPrintAndSave(path);
        m_w->crea_pdf();
        const int pages = test::pdfPages(path);
        QVERIFY2(pages >= 4, qPrintable(QString::number(pages)));
        int rows = 0;
        for (int p = 1; p <= pages; ++p) {
            rows += imagesOnPage(path, p, 472);
            QVERIFY(test::pdfText(path, p).contains(QStringLiteral("Pagina %1 di %2").arg(p).arg(pages)));
        }
        QCOMPARE(rows, 20);
        QCOMPARE(imagesOnPage(path, 2, 472), 6);
        QCOMPARE(imagesOnPage(path, 3, 472), 6);
        QVERIFY(imagesOnPage(path, pages, 472) >= 1);
        QVERIFY(test::pdfText(path, 2).contains(QStringLiteral("Baja Test")));
        QVERIFY(!test::pdfText(path, 1).contains(QStringLiteral("Baja Test")));
        // Pages 2 on carry the logo (at most 480 × 240) besides the rows.
        int logos = 0;
        for (const auto &img : test::pdfImages(path))
            logos += img.page == 2 && img.height <= 240;
        QCOMPARE(logos, 1);
        QVERIFY(!m_dialogs->progressUpdates.isEmpty());
        QCOMPARE(m_dialogs->progressUpdates.last(), QStringLiteral("20/20 Row 20 of 20"));
    }

    // The same roadbook printed by the editor after Open and by vexa-cli pdf: the same pages,
    // the same texts on each, the same pictures at the same sizes.
    void sameAsCommandLine()
    {
        const QString roadbook = test::dataFile(QStringLiteral("roadbook/blue_hills_drawn.json"));
        m_w.reset();
        MainWindow w(m_dialogs.get(), nullptr, m_fx.options(test::resourceDir()));
        w.show();
        QApplication::processEvents();
        w._apri_roadbook_file(roadbook);
        QCOMPARE(w.last_roadbook_path, roadbook);
        const QString editor = m_out.filePath(QStringLiteral("editor.pdf"));
        answerPrintAndSave(editor);
        w.crea_pdf();

        const QString cli = m_out.filePath(QStringLiteral("cli.pdf"));
        const test::CliRun run = test::runCli({QStringLiteral("pdf"), roadbook, QStringLiteral("-o"), cli});
        QVERIFY2(run.code == 0, run.err.constData());

        const int pages = test::pdfPages(editor);
        QVERIFY(pages >= 8);
        QCOMPARE(test::pdfPages(cli), pages);
        for (int p = 1; p <= pages; ++p)
            QCOMPARE(test::pdfText(cli, p), test::pdfText(editor, p));
        const auto sizes = [](const QString &pdf) {
            QStringList list;
            for (const auto &img : test::pdfImages(pdf))
                list << QStringLiteral("%1:%2x%3").arg(img.page).arg(img.width).arg(img.height);
            return list;
        };
        QCOMPARE(sizes(cli), sizes(editor));
    }

    // The placeholder title: the box comes before the save dialog and no title is printed.
    void placeholderTitle()
    {
        fill(*m_w, 8);
        m_w->titolo_roadbook->setText(QStringLiteral("Inserire un nome per il RoadBook"));
        const QString path = m_out.filePath(QStringLiteral("placeholder.pdf"));
        answerPrintAndSave(path, true);
        m_w->crea_pdf();
        QCOMPARE(kinds(), (QStringList{"print", "message", "save", "progress", "message"}));
        QCOMPARE(m_dialogs->shown[1].title, t(QStringLiteral("msg.title.info")));
        QCOMPARE(m_dialogs->shown[1].text, t(QStringLiteral("info.save_before_print")));
        QVERIFY(test::pdfPages(path) >= 2);
        QVERIFY(!test::pdfText(path, 2).contains(QStringLiteral("Inserire"), Qt::CaseInsensitive));
    }

    void defaultNames_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("gpx");
        QTest::addColumn<QString>("name");
        QTest::newRow("title, no gpx") << "Giro delle Langhe"
                                       << ""
                                       << "Giro delle Langhe.pdf";
        QTest::newRow("no title, gpx") << ""
                                       << "alba_bra"
                                       << "alba_bra.pdf";
        QTest::newRow("neither") << ""
                                 << ""
                                 << "roadbook.pdf";
    }
    // In the folder of the roadbook last saved or opened.
    void defaultNames()
    {
        QFETCH(QString, title);
        QFETCH(QString, gpx);
        QFETCH(QString, name);
        m_w->titolo_roadbook->setText(title);
        m_w->nome_file_gpx = gpx;
        m_w->last_roadbook_path = m_out.filePath(QStringLiteral("saved.json"));
        m_dialogs->answer(true);
        m_w->crea_pdf(); // the save dialog is cancelled
        QCOMPARE(kinds(), (QStringList{"print", "save"}));
        QCOMPARE(m_dialogs->last().dir, m_out.filePath(name));
        checkRestored(*m_w);
        QVERIFY(!QFileInfo::exists(m_out.filePath(name)));
    }

    void typedName_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        QTest::newRow("no extension") << "mio"
                                      << "mio.pdf";
        QTest::newRow("capitals kept") << "mio.PDF"
                                       << "mio.PDF";
    }
    void typedName()
    {
        QFETCH(QString, typed);
        QFETCH(QString, written);
        fill(*m_w, 2);
        answerPrintAndSave(m_out.filePath(typed));
        m_w->crea_pdf();
        QCOMPARE(QDir(m_out.path()).entryList({QStringLiteral("mio*")}, QDir::Files), QStringList{written});
        QCOMPARE(test::pdfPages(m_out.filePath(written)), 1);
        QFile::remove(m_out.filePath(written));
    }

    // A row shown selected (pale yellow) prints unselected and is unselected afterwards.
    void selectedRowPrintsPlain()
    {
        fill(*m_w, 3);
        NoteRow *row = m_w->sheet->row(2);
        QVERIFY(row);
        row->set_selected(true);
        m_w->_current_note_num = 2;
        const QString path = m_out.filePath(QStringLiteral("sel.pdf"));
        answerPrintAndSave(path);
        m_w->crea_pdf();
        QVERIFY(!row->is_selected());
        QVERIFY(!m_w->_current_note_num.has_value());

        QTemporaryDir extracted;
        test::runTool("pdfimages", {"-j", path, extracted.filePath("img")});
        QStringList files =
            QDir(extracted.path()).entryList({QStringLiteral("img-*")}, QDir::Files, QDir::Name);
        QCOMPARE(files.size(), 5); // header, title, three rows
        const QImage second(extracted.filePath(files[3]));
        QVERIFY(!second.isNull());
        // Column C of the row, clear of text: white, not the selection's yellow (#fff9c4).
        const QColor c = second.pixelColor(second.width() * 3 / 4, second.height() / 2);
        QVERIFY2(c.blue() > 235, qPrintable(c.name()));
    }

    // The pictures are made at the print resolution, not enlarged from the screen; the recent
    // note's orange number box stays on screen only.
    void printResolutionAndNoRecentMark()
    {
        fill(*m_w, 3);
        m_w->sheet->set_recent_note(2);
        NoteRow *row = m_w->sheet->row(2);
        QVERIFY(row);
        row->set_recent(true);
        const QString path = m_out.filePath(QStringLiteral("sharp.pdf"));
        answerPrintAndSave(path);
        m_w->crea_pdf();
        const auto images = test::pdfImages(path);
        QCOMPARE(images.size(), 5);
        for (const auto &img : images) // header, title and rows alike
            QVERIFY2(img.xPpi >= 250 && img.yPpi >= 250, qPrintable(QString::number(img.xPpi)));
        QVERIFY(row->is_recent()); // the screen keeps its mark

        QTemporaryDir extracted;
        test::runTool("pdfimages", {"-j", path, extracted.filePath("img")});
        const QStringList files =
            QDir(extracted.path()).entryList({QStringLiteral("img-*")}, QDir::Files, QDir::Name);
        QCOMPARE(files.size(), 5);
        const QImage second(extracted.filePath(files[3]));
        QVERIFY(!second.isNull());
        int orange = 0;
        for (int y = 0; y < second.height(); y += 2)
            for (int x = 0; x < second.width() / 4; x += 2) {
                const QColor c = second.pixelColor(x, y);
                orange += c.red() > 220 && c.green() > 120 && c.green() < 185 && c.blue() < 80;
            }
        QCOMPARE(orange, 0);
    }

    // A row recorded here and rasterised on another thread, as the composition does, is the row
    // rendered directly within antialiasing: captions, CAP, junctions, icons turned and
    // mirrored, frame and separators at their sizes and places.
    void recordedRowMatchesDirect()
    {
        QTemporaryDir icons;
        m_w->database_traccia = test::richTrack(icons.filePath(QStringLiteral("Icons")));
        m_w->refresh_after_track_change(RefreshKind::Load);
        QApplication::processEvents();
        const QList<QWidget *> rows = m_w->print_flow->_iter_note_widgets();
        QVERIFY(rows.size() >= 3);
        SheetPrintSource source(m_w->right, m_w->upper_header, m_w->titolo_roadbook, rows, 3.2, 3.2,
                                m_w->sheet->fonts());
        for (int i = 0; i < rows.size(); ++i) {
            const QImage direct = source.row_picture(i);
            const std::function<QImage()> draw = source.row_drawing(i);
            QImage replayed;
            std::thread([&] { replayed = draw(); }).join();
            QCOMPARE(replayed.size(), direct.size());
            QVERIFY(test::darkPixels(direct) > direct.width() * 20);
            const double diff = meanDifference(replayed, direct);
            QVERIFY2(diff < 3.0, qPrintable(QStringLiteral("row %1: %2").arg(i).arg(diff)));
        }
        // Texts land within a fraction of a print pixel of the direct rendering (under 1 here);
        // the bound still tells a misplaced drawing apart: the row one screen pixel lower.
        const QImage direct = source.row_picture(1);
        QImage shifted(direct.size(), QImage::Format_RGB32);
        shifted.fill(Qt::white);
        QPainter(&shifted).drawImage(0, 3, direct);
        QVERIFY(meanDifference(shifted, direct) > 3.0);
    }

    // The time hint shows once composing starts, never while the file is being chosen.
    void workingHintOnlyWhileComposing()
    {
        fill(*m_w, 2);
        QStringList messages;
        connect(m_w->statusBar(), &QStatusBar::messageChanged, this,
                [&messages](const QString &m) { messages << m; });
        m_dialogs->answer(true);
        m_dialogs->answer(QString()); // the save dialog is cancelled
        m_w->crea_pdf();
        QVERIFY(!messages.contains(t(QStringLiteral("status.pdf_working"))));
        QVERIFY(!QApplication::overrideCursor());
        answerPrintAndSave(m_out.filePath(QStringLiteral("hint.pdf")));
        m_w->crea_pdf();
        QVERIFY(messages.contains(t(QStringLiteral("status.pdf_working"))));
        disconnect(m_w->statusBar(), nullptr, this, nullptr);
    }

    void landscapeLayout()
    {
        fill(*m_w, 10);
        m_dialogs->onPrint = [](QPrinter *p) { p->setPageOrientation(QPageLayout::Landscape); };
        const QString path = m_out.filePath(QStringLiteral("landscape.pdf"));
        answerPrintAndSave(path);
        m_w->crea_pdf();
        QVERIFY(test::pdfPageSize(path).startsWith(QStringLiteral("842 x 595")));
        const int pages = test::pdfPages(path);
        QVERIFY(test::pdfText(path, pages).contains(QStringLiteral("Pagina %1 di %1").arg(pages)));
        // The turned page holds four rows of the largest height.
        QCOMPARE(imagesOnPage(path, 2, 472), 4);
    }

    // A folder that cannot be written: the box names the file, nothing is left behind.
    void unwritableTarget()
    {
        fill(*m_w, 2);
        const QString path = m_out.filePath(QStringLiteral("no/such/folder/out.pdf"));
        answerPrintAndSave(path);
        m_w->crea_pdf();
        QCOMPARE(m_dialogs->last().kind, QStringLiteral("message"));
        QCOMPARE(m_dialogs->last().icon, QMessageBox::Warning);
        QCOMPARE(m_dialogs->last().title, t(QStringLiteral("msg.title.error")));
        QVERIFY(m_dialogs->last().text.contains(path));
        QVERIFY(!QFileInfo::exists(m_out.filePath(QStringLiteral("no"))));
        checkRestored(*m_w);
    }

    // A composition that fails: the box, the earlier PDF intact, no temporary file.
    void compositionFailure()
    {
        m_w.reset();
        FailingWindow w(m_dialogs.get(), nullptr, m_fx.options());
        w.show();
        const QString path = m_out.filePath(QStringLiteral("keep.pdf"));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("%PDF earlier");
        }
        answerPrintAndSave(path);
        w.crea_pdf();
        QCOMPARE(m_dialogs->last().icon, QMessageBox::Critical);
        QCOMPARE(m_dialogs->last().title, t(QStringLiteral("msg.title.error")));
        QVERIFY(m_dialogs->last().text.contains(QStringLiteral("row 6 could not be drawn")));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("%PDF earlier"));
        QCOMPARE(QDir(m_out.path()).entryList({QStringLiteral("keep*")}, QDir::Files),
                 QStringList{QStringLiteral("keep.pdf")});
        checkRestored(w);
    }

    // The real progress box stays hidden on short runs, shows itself once the work is
    // expected to run past half a second, never blocks, and reports its Cancel press.
    void realProgressBox()
    {
        QtDialogs real;
        QWidget parent;
        parent.show();
        const auto box = real.progress(&parent, QStringLiteral("Create PDF"), 500);
        auto *dialog = parent.findChild<QProgressDialog *>();
        QVERIFY(dialog);
        QCOMPARE(dialog->minimumDuration(), 500);
        box->update(0, 10, QStringLiteral("Row 0 of 10"));
        QVERIFY(!dialog->isVisible());
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 30000 && !dialog->isVisible()) {
            box->update(1, 10, QStringLiteral("Row 1 of 10"));
            QThread::msleep(20);
        }
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->labelText(), QStringLiteral("Row 1 of 10"));
        QVERIFY(!box->cancelled());
        dialog->cancel();
        QVERIFY(box->cancelled());
    }

    // The guides the build lays out next to the programs are the ones the Help menu opens.
    void helpEntriesOpenTheBuiltGuides()
    {
        MainWindow w(m_dialogs.get(), nullptr, m_fx.options(test::resourceDir()));
        for (QAction *entry : {w.act_help_it, w.act_help_es, w.act_help_en})
            entry->trigger();
        QCOMPARE(m_dialogs->shown.size(), 0);
        QCOMPARE(m_fx.opened.size(), 3);
        QCOMPARE(QFileInfo(m_fx.opened[0].toLocalFile()).fileName(), QStringLiteral("Aiuto.pdf"));
        QCOMPARE(QFileInfo(m_fx.opened[1].toLocalFile()).fileName(), QStringLiteral("Ayuda.pdf"));
        QCOMPARE(QFileInfo(m_fx.opened[2].toLocalFile()).fileName(), QStringLiteral("Help.pdf"));
        for (const QUrl &url : m_fx.opened)
            QVERIFY(QFileInfo::exists(url.toLocalFile()));
    }

    // Cancel in the progress box: no file, a status text, no final box.
    void cancelLeavesNoFile()
    {
        fill(*m_w, 12);
        m_dialogs->cancelProgressAt = 3;
        const QString path = m_out.filePath(QStringLiteral("cancelled.pdf"));
        answerPrintAndSave(path);
        m_w->crea_pdf();
        QCOMPARE(kinds(), (QStringList{"print", "save", "progress"}));
        QVERIFY(!QFileInfo::exists(path));
        QVERIFY(QDir(m_out.path()).entryList({QStringLiteral("cancelled*")}, QDir::Files).isEmpty());
        QCOMPARE(m_w->statusBar()->currentMessage(), t(QStringLiteral("status.pdf_cancelled")));
        checkRestored(*m_w);
    }

    // Print race roadbook: paper choice, save dialog (a name of its own), progress, the box.
    void raceRoadbookFromMenu_data()
    {
        QTest::addColumn<int>("choice");
        QTest::addColumn<QString>("size");
        QTest::addColumn<int>("pages");
        QTest::newRow("a5") << 0 << "419.528 x 595.276" << 3; // 5 + 5 + 2 boxes and the lexicon
        QTest::newRow("a4") << 1 << "841.89 x 595.276" << 2;
        QTest::newRow("roll") << 2 << "425.197 x" << 2;
    }
    void raceRoadbookFromMenu()
    {
        QFETCH(int, choice);
        QFETCH(QString, size);
        QFETCH(int, pages);
        fill(*m_w, 12);
        m_w->titolo_roadbook->setText(QStringLiteral("Rally Test"));
        QVERIFY(m_w->act_print_race);
        QVERIFY(m_w->act_print_race->isEnabled());
        QCOMPARE(m_w->act_print_race->text(), t(QStringLiteral("action.print_race")));
        const QString path = m_out.filePath(QStringLiteral("race%1.pdf").arg(choice));
        m_dialogs->answer(choice);
        m_dialogs->answer(path);
        m_dialogs->answerButton(QMessageBox::Ok);
        m_w->act_print_race->trigger();
        QCOMPARE(kinds(), (QStringList{"custom", "save", "progress", "message"}));
        QVERIFY(
            m_dialogs->shown[1].dir.endsWith(QStringLiteral("Rally Test_") + t("race.file_suffix") + ".pdf"));
        QVERIFY2(test::pdfPageSize(path).startsWith(size), qPrintable(test::pdfPageSize(path)));
        QCOMPARE(test::pdfPages(path), pages);
        QVERIFY(test::pdfText(path, 1).contains(QStringLiteral("Rally Test")));
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(m_w->act_print_race->isEnabled());
    }

    // The paper box closed: nothing asked after it; a cancel leaves no file.
    void raceRoadbookRefusedOrCancelled()
    {
        fill(*m_w, 12);
        m_dialogs->answer(3); // Cancel
        m_w->print_race_roadbook();
        QCOMPARE(kinds(), QStringList{"custom"});
        m_dialogs->shown.clear();
        m_dialogs->cancelProgressAt = 3;
        const QString path = m_out.filePath(QStringLiteral("racecancel.pdf"));
        m_dialogs->answer(0);
        m_dialogs->answer(path);
        m_w->print_race_roadbook();
        QCOMPARE(kinds(), (QStringList{"custom", "save", "progress"}));
        QVERIFY(QDir(m_out.path()).entryList({QStringLiteral("racecancel*")}, QDir::Files).isEmpty());
        QCOMPARE(m_w->statusBar()->currentMessage(), t(QStringLiteral("status.pdf_cancelled")));
        QVERIFY(m_w->act_print_race->isEnabled());
    }
};

VEXA_GUI_TEST_MAIN(TestCreatePdf)
#include "test_createpdf.moc"
