#pragma once

#include "common/recentfiles.h"

#include <QObject>

class QMenu;

namespace vexa {

class MainWindow;

// File › Open Recent: the recent files kept across runs, shown numbered under Open; an entry
// whose file is gone is dropped when chosen.
class RecentFilesMenu : public QObject
{
    Q_OBJECT

public:
    explicit RecentFilesMenu(MainWindow &window);
    ~RecentFilesMenu() override;

    // Adds the submenu to the File menu, above Save roadbook.
    void build();
    void retranslate();
    void rebuild();
    // A file opened or saved: first in the list.
    void note(const QString &path, FileKind kind);
    // Opens an entry as its kind says, or drops it with a status message when it is gone.
    void open(const QString &path, FileKind kind);

    QMenu *menu() const { return m_menu; }
    RecentFiles &files() { return m_files; }

private:
    MainWindow &m_window;
    RecentFiles m_files;
    QMenu *m_menu = nullptr; // a child of the File menu
};

} // namespace vexa
