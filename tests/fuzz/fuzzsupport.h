#pragma once

#include <QCoreApplication>
#include <QStandardPaths>

#include <cstdlib>

// One application object for the whole run, in test mode so no user folder is read.
inline void vexa_fuzz_init(int *argc, char ***argv)
{
    QStandardPaths::setTestModeEnabled(true);
    static QCoreApplication app(*argc, *argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Dunel"));
    QCoreApplication::setApplicationName(QStringLiteral("VexaEditor"));
}
