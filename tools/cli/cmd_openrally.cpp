// vexa-cli openrally: the editor's File › Export OpenRally GPX over a saved roadbook.
#include "cli_common.h"
#include "commands.h"

#include "common/catalogue.h"
#include "files/documentio.h"
#include "files/openrallyexport.h"
#include "sheet/iconlibrary.h"

#include <QFileInfo>

namespace vexa::cli {

int run_openrally(const QStringList &args)
{
    const QString command = QStringLiteral("openrally");
    QString error;
    const auto parsed = parseArgs(args, {}, {QStringLiteral("-o")}, error);
    if (!parsed) return usageError(command, error);
    if (parsed->positionals.size() != 1)
        return usageError(command, QStringLiteral("expects one roadbook JSON file"));
    QString out = parsed->value(QStringLiteral("-o"));
    if (out.isEmpty()) return usageError(command, QStringLiteral("needs -o OUT.gpx"));
    if (!applyLanguage(*parsed, error)) return usageError(command, error);
    // The same name rule as the editor's save dialog.
    if (QFileInfo(out).suffix().compare(QLatin1String("gpx"), Qt::CaseInsensitive) != 0)
        out += QStringLiteral(".gpx");

    const QString title = t(QStringLiteral("openrally.title"));
    // The icons resolve through the same library as the editor's Open.
    RoadbookDocument document;
    document.history.keepNoNoteShadow(); // read, never edited
    const OpenedRoadbook r = open_document(document, parsed->positionals.first(), IconLibrary());
    if (r.outcome != OpenedRoadbook::Outcome::Opened) return reportFailure(title, r.status);
    if (const auto err = write_openrally_gpx(out, document))
        return reportFailure(title, t(QStringLiteral("openrally.failed"), {{QStringLiteral("error"), *err}}));
    printOut(
        (t(QStringLiteral("openrally.done"), {{QStringLiteral("path"), out}}) + QLatin1Char('\n')).toUtf8());
    return EXIT_OK;
}

} // namespace vexa::cli
