#pragma once

#include <QString>

namespace vexa {

// The user's own icon folder: <APPDATA>/VexaEditor/Icons; with APPDATA unset or empty,
// <home>/AppData/Roaming/VexaEditor/Icons on Windows and <per-user data folder>/VexaEditor/Icons
// elsewhere (a Windows-style folder under a Unix home helps nobody).
QString userIconDir();

// The rule itself, over its inputs, so every branch can be tested on any platform.
QString userIconDirFor(const QString &appData, const QString &home, const QString &platformDataDir,
                       bool windows);

// The folder the open and save dialogs start in: the platform's documents folder when it
// exists, else the home folder. A folder that does not exist would make the dialog type its
// name into the file name field.
QString documents_folder();
QString documents_folder_for(const QString &documents, const QString &home);

// The folder of the program's own files (map page, command bar file, icons, guides): the
// program's folder when it holds them (a build or a portable folder), else the installed
// <prefix>/share/vexa-editor beside <prefix>/bin.
QString program_data_dir();
QString program_data_dir_for(const QString &programDir);

} // namespace vexa
