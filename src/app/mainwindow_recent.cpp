// File menu additions: the recent files and the files dropped on the window. Both open a file
// through the same prompt and import as the menu entries, by the file's kind.
#include "app/mainwindow.h"

#include "app/recentmenu.h"
#include "common/catalogue.h"
#include "common/recentfiles.h"
#include "files/openrallyimport.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QTimer>

namespace vexa {

void MainWindow::_build_file_extras()
{
    // Open Recent under Open, the OpenRally export under the reader app's export.
    recent_menu->build();
    act_esporta_openrally = new QAction(menu_file);
    menu_file->insertAction(act_exit, act_esporta_openrally);
    connect(act_esporta_openrally, &QAction::triggered, this, [this] { esporta_openrally(); });
    _build_openrally_import();
}

void MainWindow::_retranslate_file_extras()
{
    recent_menu->retranslate();
    if (act_esporta_openrally) act_esporta_openrally->setText(t(QStringLiteral("menu.export_openrally")));
    _retranslate_openrally_import();
}

void MainWindow::_rebuild_recent_menu()
{
    recent_menu->rebuild();
}

void MainWindow::_note_recent(const QString &path, FileKind kind)
{
    recent_menu->note(path, kind);
}

void MainWindow::_open_recent(const QString &path, FileKind kind)
{
    recent_menu->open(path, kind);
}

void MainWindow::_open_path(const QString &path, FileKind kind)
{
    switch (kind) {
    case FileKind::Gpx:
        carica_gpx_path(path);
        return;
    case FileKind::Roadbook:
        apri_roadbook_path(path);
        return;
    case FileKind::RecorderPack:
        _open_recorder_pack_path(path);
        return;
    case FileKind::OpenRally:
        importa_openrally_path(path);
        return;
    }
}

void MainWindow::_open_recorder_pack_path(const QString &path)
{
    // The same prompt and import as Import › Import from Vexa Recorder, without its dialog.
    importa_da_vexa_recorder(path);
}

void MainWindow::_open_dropped(const QStringList &paths)
{
    // One roadbook at a time: the first file that can be opened is; several files say so.
    for (const QString &path : paths) {
        auto kind = file_kind_for(path);
        if (!kind || !QFileInfo(path).isFile()) continue;
        // A GPX whose root declares the OpenRally extensions is a roadbook, not a bare track.
        if (*kind == FileKind::Gpx && declares_openrally(path)) kind = FileKind::OpenRally;
        if (paths.size() > 1)
            show_status(
                t(QStringLiteral("drop.first_only"), {{QStringLiteral("name"), QFileInfo(path).fileName()}}),
                5000);
        // After the drop has returned to the drag source: the import may show boxes.
        QTimer::singleShot(0, this, [this, path, k = *kind] { _open_path(path, k); });
        return;
    }
    show_status(
        t(QStringLiteral("drop.unsupported"),
          {{QStringLiteral("name"), paths.isEmpty() ? QString() : QFileInfo(paths.first()).fileName()}}),
        5000);
}

} // namespace vexa
