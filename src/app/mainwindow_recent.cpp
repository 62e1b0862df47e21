// File menu additions: the recent files and the files dropped on the window. Both open a file
// through the same prompt and import as the menu entries, by the file's kind.
#include "app/mainwindow.h"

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
    menu_recent = new QMenu(menu_file);
    menu_file->insertMenu(act_salva_roadbook, menu_recent);
    connect(menu_recent, &QMenu::aboutToShow, this, &MainWindow::_rebuild_recent_menu);
    act_esporta_openrally = new QAction(menu_file);
    menu_file->insertAction(act_exit, act_esporta_openrally);
    connect(act_esporta_openrally, &QAction::triggered, this, [this] { esporta_openrally(); });
    _build_openrally_import();
    _rebuild_recent_menu();
}

void MainWindow::_retranslate_file_extras()
{
    if (menu_recent) {
        menu_recent->setTitle(t(QStringLiteral("menu.recent_files")));
        _rebuild_recent_menu();
    }
    if (act_esporta_openrally) act_esporta_openrally->setText(t(QStringLiteral("menu.export_openrally")));
    _retranslate_openrally_import();
}

void MainWindow::_rebuild_recent_menu()
{
    if (!menu_recent) return;
    menu_recent->clear();
    const QList<RecentFile> list = recent_files->entries();
    if (list.isEmpty()) {
        QAction *none = menu_recent->addAction(t(QStringLiteral("recent.none")));
        none->setEnabled(false);
        return;
    }
    for (int i = 0; i < list.size(); ++i) {
        const RecentFile entry = list.at(i);
        // "&1 name — folder": the number is the entry's key, the folder tells equal names apart.
        const QFileInfo info(entry.path);
        const auto escaped = [](QString text) {
            return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
        };
        const QString text = QLatin1Char('&') + QString::number(i + 1) + QLatin1Char(' ') +
                             escaped(info.fileName()) + QStringLiteral(" — ") +
                             escaped(QDir::toNativeSeparators(info.absolutePath()));
        QAction *a = menu_recent->addAction(text);
        a->setData(entry.path);
        a->setToolTip(QDir::toNativeSeparators(entry.path));
        connect(a, &QAction::triggered, this, [this, entry] { _open_recent(entry.path, entry.kind); });
    }
    menu_recent->addSeparator();
    QAction *clear = menu_recent->addAction(t(QStringLiteral("recent.clear")));
    connect(clear, &QAction::triggered, this, [this] {
        recent_files->clear();
        _rebuild_recent_menu();
    });
}

void MainWindow::_note_recent(const QString &path, FileKind kind)
{
    recent_files->add(path, kind);
    _rebuild_recent_menu();
}

void MainWindow::_open_recent(const QString &path, FileKind kind)
{
    if (!QFileInfo(path).isFile()) {
        recent_files->remove(path);
        _rebuild_recent_menu();
        show_status(
            t(QStringLiteral("recent.missing"), {{QStringLiteral("path"), QDir::toNativeSeparators(path)}}),
            5000);
        return;
    }
    _open_path(path, kind);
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
