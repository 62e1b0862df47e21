// File menu: the OpenRally GPX export, for the event systems and reader devices that take it.
// The document is built by the core (files/openrallyexport), as vexa-cli's openrally does.
#include "app/mainwindow.h"

#include "common/catalogue.h"
#include "common/dialogs.h"
#include "common/paths.h"
#include "files/openrallyexport.h"
#include "track/slug.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>

namespace vexa {

namespace {
const QString OPENRALLY_FILTER = QStringLiteral("OpenRally GPX (*.gpx)");
}

void MainWindow::esporta_openrally()
{
    termina_muovi_punto();
    const QString boxTitle = t(QStringLiteral("openrally.title"));
    if (database_traccia.isEmpty()) {
        dialogs().message(this, QMessageBox::Warning, boxTitle, t(QStringLiteral("openrally.no_track")));
        return;
    }
    const QString title = title_edit ? title_edit->text().trimmed() : QString();
    // Beside the roadbook last opened or saved, named after it; else in the documents folder.
    const QString folder =
        last_roadbook_path.isEmpty() ? documents_folder() : QFileInfo(last_roadbook_path).absolutePath();
    QString base = last_roadbook_path.isEmpty() ? slug(title.isEmpty() ? nome_file_gpx : title)
                                                : QFileInfo(last_roadbook_path).completeBaseName();
    if (base.isEmpty()) base = QStringLiteral("roadbook");
    const QString proposed = QDir(folder).filePath(base + QStringLiteral("_openrally.gpx"));
    QString path = dialogs().saveFileName(this, boxTitle, proposed, OPENRALLY_FILTER);
    if (path.isEmpty()) return;
    if (QFileInfo(path).suffix().compare(QLatin1String("gpx"), Qt::CaseInsensitive) != 0)
        path += QStringLiteral(".gpx");
    if (const auto err = write_openrally_gpx(path, database_traccia, title)) {
        dialogs().message(this, QMessageBox::Critical, boxTitle,
                          t(QStringLiteral("openrally.failed"), {{QStringLiteral("error"), *err}}));
        return;
    }
    show_status(
        t(QStringLiteral("openrally.done"), {{QStringLiteral("path"), QDir::toNativeSeparators(path)}}),
        5000);
}

} // namespace vexa
