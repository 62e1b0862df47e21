/*
 * Keeps a submenu of the File menu in step with the stored recent files by refilling it whole
 * after a change made here and again whenever it is about to show. Until build() has run the menu
 * pointer is null and rebuild() returns at once, though note() still records files. A chosen entry
 * goes to the window, while open() checks that the file exists before handing it on.
 */
#include "app/recentmenu.h"

#include "app/mainwindow.h"
#include "common/catalogue.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>

namespace vexa {

RecentFilesMenu::RecentFilesMenu(MainWindow &window) : m_window(window) {}

RecentFilesMenu::~RecentFilesMenu() = default;

void RecentFilesMenu::build()
{
    m_menu = new QMenu(m_window.menu_file);
    m_window.menu_file->insertMenu(m_window.act_salva_roadbook, m_menu);
    // files() lets callers change the list without a rebuild, so the menu is refreshed just before
    // it shows.
    connect(m_menu, &QMenu::aboutToShow, this, &RecentFilesMenu::rebuild);
    rebuild();
}

void RecentFilesMenu::retranslate()
{
    if (!m_menu) return;
    m_menu->setTitle(t(QStringLiteral("menu.recent_files")));
    rebuild();
}

void RecentFilesMenu::rebuild()
{
    if (!m_menu) return;
    m_menu->clear();
    const QList<RecentFile> list = m_files.entries();
    if (list.isEmpty()) {
        QAction *none = m_menu->addAction(t(QStringLiteral("recent.none")));
        none->setEnabled(false);
        return;
    }
    // A lone & in menu text marks a shortcut key and is not drawn, so "R&D.gpx" is passed as
    // "R&&D.gpx".
    const auto escaped = [](QString text) { return text.replace(QLatin1Char('&'), QStringLiteral("&&")); };
    for (int i = 0; i < list.size(); ++i) {
        const RecentFile entry = list.at(i);
        // "&1 name — folder": the number is the entry's key, the folder tells equal names apart.
        const QFileInfo info(entry.path);
        const QString text = QLatin1Char('&') + QString::number(i + 1) + QLatin1Char(' ') +
                             escaped(info.fileName()) + QStringLiteral(" — ") +
                             escaped(QDir::toNativeSeparators(info.absolutePath()));
        QAction *a = m_menu->addAction(text);
        // The raw path, since the visible text is escaped and uses native separators.
        a->setData(entry.path);
        a->setToolTip(QDir::toNativeSeparators(entry.path));
        // Through the window's entry, so every way of opening a recent file is the same.
        connect(a, &QAction::triggered, this,
                [this, entry] { m_window._open_recent(entry.path, entry.kind); });
    }
    m_menu->addSeparator();
    QAction *clear = m_menu->addAction(t(QStringLiteral("recent.clear")));
    connect(clear, &QAction::triggered, this, [this] {
        m_files.clear();
        rebuild();
    });
}

void RecentFilesMenu::note(const QString &path, FileKind kind)
{
    m_files.add(path, kind);
    rebuild();
}

void RecentFilesMenu::open(const QString &path, FileKind kind)
{
    // A folder at this path counts as missing too: isFile() accepts a file or a link to one.
    if (!QFileInfo(path).isFile()) {
        m_files.remove(path);
        rebuild();
        m_window.show_status(
            t(QStringLiteral("recent.missing"), {{QStringLiteral("path"), QDir::toNativeSeparators(path)}}),
            5000);
        return;
    }
    m_window._open_path(path, kind);
}

} // namespace vexa
