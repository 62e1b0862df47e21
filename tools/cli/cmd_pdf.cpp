// vexa-cli pdf: the editor's Create PDF for batch use. The roadbook is opened into a document
// and printed through the editor's own header block and note rows, built from it on the
// offscreen platform without an editor window, by the same composition.
#include "cli_common.h"
#include "commands.h"

#include "common/appsettings.h"
#include "common/catalogue.h"
#include "files/documentio.h"
#include "print/documentprintsource.h"
#include "print/pdfnames.h"
#include "print/racebook.h"
#include "sheet/iconlibrary.h"
#include "track/roadbookdocument.h"
#include "track/statustext.h"

#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPageLayout>

#include <cstring>

namespace vexa::cli {

namespace {

// The match is exact and in lower case, so the caller lowers the name first: "A4" becomes "a4" and
// is found. An unknown name gives nullopt, which the caller turns into a usage error.
std::optional<QPageSize::PageSizeId> pageSizeOf(const QString &name)
{
    if (name == QLatin1String("a4")) return QPageSize::A4;
    if (name == QLatin1String("a5")) return QPageSize::A5;
    if (name == QLatin1String("letter")) return QPageSize::Letter;
    return std::nullopt;
}

// The header logo the editor shows after opening the document: its own when it loads, else
// the default one; null when neither does.
QImage headerLogo(const RoadbookDocument &document)
{
    const auto logo = choose_logo(document.logo_path, defaultLogoPath(program_resource_dir()));
    return logo ? logo->image : QImage();
}

// The race profile draws from the document alone: no widgets.
bool wantsRaceProfile(int argc, char **argv)
{
    // This reads the raw arguments because the application object must exist before the command
    // parses its own. The scan starts at 2, past the program and command names, and stops one
    // short of the end so that argv[i + 1] is a real argument. For "vexa-cli pdf --profile race"
    // argc is 4 and i = 2 matches.
    for (int i = 2; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--profile") == 0 && std::strcmp(argv[i + 1], "race") == 0) return true;
    return false;
}

// Expects absolute paths and an applied language: run_pdf sees to both before the call. Page and
// distance are checked before the roadbook is opened, so a bad option is reported without reading
// the file.
int runRacePdf(const ParsedArgs &parsed, const QString &roadbook, const QString &out)
{
    const auto page = race_page_from_name(parsed.value(QStringLiteral("--page"), QStringLiteral("a5")));
    if (!page)
        return usageError(QStringLiteral("pdf"),
                          QStringLiteral("--page takes a5, a4 or roll150 with --profile race"));
    double nearM = 300.0;
    if (parsed.options.contains(QStringLiteral("--near-m"))) {
        bool ok = false;
        nearM = parsed.value(QStringLiteral("--near-m")).toDouble(&ok);
        // The negated comparison also turns away NaN, for which every ordering test is false;
        // infinity falls to the upper bound. Both ends are allowed: 0 and 100000 pass, -1 does
        // not.
        if (!ok || !(nearM >= 0.0) || nearM > 100000.0)
            return usageError(QStringLiteral("pdf"),
                              QStringLiteral("--near-m takes metres from 0 to 100000"));
    }
    RoadbookDocument document;
    document.history.keepNoNoteShadow(); // read, never edited
    const OpenedRoadbook r = open_document(document, roadbook, IconLibrary());
    // The whole status line is passed as the title with an empty text, so reportFailure prints
    // just that. The name is empty and the count 0 because no roadbook was opened.
    if (r.outcome != OpenedRoadbook::Outcome::Opened)
        return reportFailure(action_status_text(QString(), 0, r.status), QString());
    const RaceBook book = race_book_from_track(document, headerLogo(document));
    RaceJob job;
    job.path = out;
    job.page = *page;
    job.near_m = nearM;
    const PdfOutcome res = compose_race_pdf(job, book);
    if (res.kind == PdfOutcome::Kind::Written) {
        // arg applies to the literal alone, before the strings are joined, so a "%1" inside the
        // output path is left as it is.
        printOut((t(QStringLiteral("status.pdf_saved"), {{QStringLiteral("path"), out}}) +
                  QStringLiteral("\npages: %1\n").arg(res.pages))
                     .toUtf8());
        return EXIT_OK;
    }
    if (res.kind == PdfOutcome::Kind::OpenFailed)
        return reportFailure(t(QStringLiteral("msg.title.error")),
                             t(QStringLiteral("error.pdf_open"),
                               {{QStringLiteral("path"), out}, {QStringLiteral("err"), res.error}}));
    // Every outcome other than Written and OpenFailed ends here, with the composer's error in the
    // message.
    return reportFailure(t(QStringLiteral("msg.title.error")),
                         t(QStringLiteral("error.pdf_compose"), {{QStringLiteral("err"), res.error}}));
}

} // namespace

// The application type follows from what the command draws with, and must be chosen before any
// command runs. argc is taken by reference because Qt keeps referring to it: argc and argv have to
// outlive the returned object.
std::unique_ptr<QCoreApplication> make_application(int &argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], "pdf") == 0 && wantsRaceProfile(argc, argv)) {
        // The platform is read when the application is constructed, so the variable must be set
        // before that. A value already in the environment is kept.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        return std::make_unique<QGuiApplication>(argc, argv);
    }
    if (argc > 1 && std::strcmp(argv[1], "pdf") == 0) {
        // The header and rows are widgets: they need a GUI application, which batch work runs
        // offscreen.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        return std::make_unique<QApplication>(argc, argv);
    }
    // Commands that match none of the tests get a QCoreApplication below, which needs no display
    // platform at all.
    if (argc > 1 && std::strcmp(argv[1], "openrally") == 0) {
        // The OpenRally captions are drawn text: fonts need the GUI application (offscreen).
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        return std::make_unique<QGuiApplication>(argc, argv);
    }
    return std::make_unique<QCoreApplication>(argc, argv);
}

// Both profiles share the parsing and the checks of input and output. The race profile then
// branches off to runRacePdf, while the screen profile goes on here with its own page sizes and
// the widget-based print source.
int run_pdf(const QStringList &args)
{
    const QString command = QStringLiteral("pdf");
    QString error;
    const auto parsed = parseArgs(args, {QStringLiteral("--landscape")},
                                  {QStringLiteral("-o"), QStringLiteral("--page"),
                                   QStringLiteral("--profile"), QStringLiteral("--near-m")},
                                  error);
    if (!parsed) return usageError(command, error);
    if (parsed->positionals.size() != 1)
        return usageError(command, QStringLiteral("expects one roadbook JSON file"));
    const QString outArg = parsed->value(QStringLiteral("-o"));
    if (outArg.isEmpty()) return usageError(command, QStringLiteral("needs -o OUT.pdf"));
    const QString profile = parsed->value(QStringLiteral("--profile"), QStringLiteral("screen"));
    if (profile != QLatin1String("screen") && profile != QLatin1String("race"))
        return usageError(command, QStringLiteral("--profile takes race or screen"));
    if (profile == QLatin1String("race")) {
        // The language has to be set before the branch, as runRacePdf takes its messages from the
        // catalogue.
        if (!applyLanguage(*parsed, error)) return usageError(command, error);
        return runRacePdf(*parsed, QFileInfo(parsed->positionals.first()).absoluteFilePath(),
                          with_pdf_extension(QFileInfo(outArg).absoluteFilePath()));
    }
    // Refused rather than ignored, because only the race branch above reads the distance.
    if (parsed->options.contains(QStringLiteral("--near-m")))
        return usageError(command, QStringLiteral("--near-m goes with --profile race"));
    const auto pageSize = pageSizeOf(parsed->value(QStringLiteral("--page"), QStringLiteral("a4")).toLower());
    if (!pageSize) return usageError(command, QStringLiteral("--page takes a4, a5 or letter"));
    if (!applyLanguage(*parsed, error)) return usageError(command, error);
    // The application was picked from the raw arguments, while this path was picked from the
    // parsed ones, so the type is checked here. The cast gives null for a plain QGuiApplication or
    // QCoreApplication, and the command stops before a widget is built without the application it
    // needs.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return usageError(command, QStringLiteral("needs a GUI application"));

    const QString roadbook = QFileInfo(parsed->positionals.first()).absoluteFilePath();
    // The open's failure is the status line the editor shows.
    RoadbookDocument document;
    document.history.keepNoNoteShadow(); // read, never edited
    {
        // The result lives only in this block, so it is released before the pages are composed;
        // the document carries on alone.
        const OpenedRoadbook opened = open_document(document, roadbook, IconLibrary());
        if (opened.outcome != OpenedRoadbook::Outcome::Opened)
            return reportFailure(action_status_text(QString(), 0, opened.status), QString());
    }

    const QString out = with_pdf_extension(QFileInfo(outArg).absoluteFilePath());
    // The layout has zero margins, so the print source is given the full page.
    const QPageLayout layout(QPageSize(*pageSize),
                             parsed->has(QStringLiteral("--landscape")) ? QPageLayout::Landscape
                                                                        : QPageLayout::Portrait,
                             QMarginsF());
    DocumentPrintSource source(document, headerLogo(document), layout);
    // The source supplies both the job for this path and the content that is composed.
    const PdfOutcome r = compose_pdf(source.job(out), source);
    switch (r.kind) {
    case PdfOutcome::Kind::Written:
        printOut((t(QStringLiteral("status.pdf_saved"), {{QStringLiteral("path"), out}}) +
                  QStringLiteral("\npages: %1\n").arg(r.pages))
                     .toUtf8());
        return EXIT_OK;
    case PdfOutcome::Kind::OpenFailed:
        return reportFailure(t(QStringLiteral("msg.title.error")),
                             t(QStringLiteral("error.pdf_open"),
                               {{QStringLiteral("path"), out}, {QStringLiteral("err"), r.error}}));
    // Neither outcome has a message of its own: both leave the switch for the general composition
    // error below.
    case PdfOutcome::Kind::Cancelled:
    case PdfOutcome::Kind::Failed:
        break;
    }
    return reportFailure(t(QStringLiteral("msg.title.error")),
                         t(QStringLiteral("error.pdf_compose"), {{QStringLiteral("err"), r.error}}));
}

} // namespace vexa::cli
