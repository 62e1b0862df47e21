/*
 * Finds the test folders through environment variables set by whoever starts the test, and points
 * the process's own environment into a temporary home. The path functions read their variable on
 * each call; isolateEnvironment() leaves those variables alone.
 */
#include "testmain.h"

#include <QFileInfo>

namespace vexa::test {

QString sharedDir()
{
    // When the variable is unset the path is empty, which QDir takes as the current directory.
    const QByteArray env = qgetenv("VEXA_SHARED_DIR");
    return QDir(QString::fromLocal8Bit(env)).absolutePath();
}

QString dataFile(const QString &name)
{
    return QDir(QString::fromLocal8Bit(qgetenv("VEXA_TEST_DATA"))).filePath(name);
}

QString realGpx(const QString &name)
{
    return dataFile(QStringLiteral("gpx/real/") + name);
}

QString resourceDir()
{
    return QDir(QString::fromLocal8Bit(qgetenv("VEXA_RESOURCE_DIR"))).absolutePath();
}

// `home` must outlive the test, since its destructor deletes the folder. Programs started later,
// as by runCli() with its default environment, inherit these variables.
void isolateEnvironment(QTemporaryDir &home)
{
    QStandardPaths::setTestModeEnabled(true);
    const QString root = home.path();
    QDir(root).mkpath(QStringLiteral("AppData/Roaming"));
    qputenv("HOME", root.toLocal8Bit());
    qputenv("APPDATA", QDir(root).filePath(QStringLiteral("AppData/Roaming")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", QDir(root).filePath(QStringLiteral(".config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", QDir(root).filePath(QStringLiteral(".local/share")).toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", QDir(root).filePath(QStringLiteral("run")).toLocal8Bit());
    QDir(root).mkpath(QStringLiteral("run"));
    // The XDG specification wants a runtime folder that only its owner can access.
    QFile::setPermissions(QDir(root).filePath(QStringLiteral("run")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // A private temporary folder: what a test (or a program it starts) leaves in or lists
    // from the temporary folder is its own, never another process's.
    QDir(root).mkpath(QStringLiteral("tmp"));
    qputenv("TMPDIR", QDir(root).filePath(QStringLiteral("tmp")).toLocal8Bit());
}

} // namespace vexa::test
