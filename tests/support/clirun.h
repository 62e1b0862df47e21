#pragma once

#include "testmain.h"

#include <QByteArray>
#include <QDir>
#include <QProcess>
#include <QStringList>

namespace vexa::test {

// One run of the built vexa-cli: exit code (-1 when it crashed or hung), stdout, stderr.
struct CliRun
{
    int code = -1;
    QByteArray out;
    QByteArray err;
};

inline CliRun runCli(const QStringList &args,
                     const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QDir(resourceDir()).filePath(QStringLiteral("vexa-cli")), args);
    p.waitForFinished(60000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

} // namespace vexa::test
