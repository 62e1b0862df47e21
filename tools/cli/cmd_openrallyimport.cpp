// vexa-cli openrally-to-roadbook: the editor's File › Import OpenRally GPX, then Save roadbook.
#include "cli_common.h"
#include "commands.h"

#include "common/catalogue.h"
#include "files/openrallyimport.h"
#include "files/roadbookwriter.h"
#include "sheet/iconlibrary.h"

namespace vexa::cli {

// Arguments and language are settled before the import, so a usage error costs no file work. The
// imported track is then saved straight away, with no document in between.
int run_openrally_to_roadbook(const QStringList &args)
{
    const QString command = QStringLiteral("openrally-to-roadbook");
    QString error;
    // --title is later looked up by presence, not by content, so --title "" gives an empty title
    // instead of falling back to the file's own.
    const auto parsed = parseArgs(args, {}, {QStringLiteral("-o"), QStringLiteral("--title")}, error);
    if (!parsed) return usageError(command, error);
    if (parsed->positionals.size() != 1) return usageError(command, QStringLiteral("expects one OpenRally GPX file"));
    const QString out = parsed->value(QStringLiteral("-o"));
    if (out.isEmpty()) return usageError(command, QStringLiteral("needs -o OUT.json"));
    if (!applyLanguage(*parsed, error)) return usageError(command, error);

    const OpenRallyImportResult r = import_openrally_file(parsed->positionals.first());
    if (!r.ok) {
        // Details, when there are any, go on a new line under the text, since reportFailure takes
        // a single text after the title.
        const QString text = r.failure.details.isEmpty() ? r.failure.text
                                                         : r.failure.text + QLatin1Char('\n') + r.failure.details;
        return reportFailure(r.failure.title, text);
    }
    // The title the editor's header takes: --title, else the file's name, else its source name.
    const QString title = parsed->options.contains(QStringLiteral("--title")) ? parsed->value(QStringLiteral("--title"))
                          : !r.title.isEmpty()                               ? r.title
                                                                             : r.sourceName;
    const SaveResult saved = save_roadbook_file(out, r.track, {title, {}}, IconLibrary());
    if (!saved.ok) return reportFailure(t(QStringLiteral("openrally_import.title")), saved.status);
    // The report is gathered only once the save has succeeded and is printed in one go, so a
    // failed save leaves stdout empty.
    QByteArray report = (r.statusAction + QLatin1Char('\n')).toUtf8();
    // The notices about changed captions appear only for counts above zero, so an import that
    // altered none prints no such lines.
    if (r.captionsCut > 0)
        report += (t(QStringLiteral("openrally_import.captions_cut"),
                     {{QStringLiteral("count"), r.captionsCut}, {QStringLiteral("max"), 50}}) +
                   QLatin1Char('\n'))
                      .toUtf8();
    if (r.captionControlsRemoved > 0)
        report += (t(QStringLiteral("status.caption_controls_removed"), {{QStringLiteral("n"), r.captionControlsRemoved}}) +
                   QLatin1Char('\n'))
                      .toUtf8();
    if (!r.distanceGap.isEmpty()) report += (r.distanceGap + QLatin1Char('\n')).toUtf8();
    // The save's own status closes the report, after everything that concerns the import.
    report += (saved.status + QLatin1Char('\n')).toUtf8();
    printOut(report);
    return EXIT_OK;
}

} // namespace vexa::cli
