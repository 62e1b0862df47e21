#pragma once

// Test entry points. Every test runs with QStandardPaths in test mode, APPDATA, HOME and
// TMPDIR pointing into a temporary folder of its own, and the program's organisation and
// application names, so no test reads or writes the user's settings, icon folder, documents
// or another process's temporary files.

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

// Waits on a condition get a generous ceiling: on a machine busy with other work a page or a
// process may take many seconds to answer, and a wait that succeeds returns at once anyway.
#undef QTRY_VERIFY
#define QTRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT(expr, 30000)
#undef QTRY_VERIFY2
#define QTRY_VERIFY2(expr, messageExpression) QTRY_VERIFY2_WITH_TIMEOUT(expr, messageExpression, 30000)
#undef QTRY_COMPARE
#define QTRY_COMPARE(expr, expected) QTRY_COMPARE_WITH_TIMEOUT(expr, expected, 30000)

namespace vexa::test {

// Folder of the shared fixtures (the GPX corpus lives in its corpus/gpx).
QString sharedDir();
// A file of tests/data.
QString dataFile(const QString &name);
// A real-world GPX file copied into tests/data/gpx/real (sources.tsv there names its origin).
QString realGpx(const QString &name);
// The folder the programs' resources are laid out in (bin/ of the build).
QString resourceDir();

// Sets the isolated environment; call before the application object exists.
void isolateEnvironment(QTemporaryDir &home);

} // namespace vexa::test

#define VEXA_TEST_MAIN_WITH(AppClass, TestObject)                                                  \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        QTemporaryDir vexaHome;                                                                    \
        vexa::test::isolateEnvironment(vexaHome);                                                  \
        AppClass app(argc, argv);                                                                  \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                   \
        QCoreApplication::setOrganizationName(QStringLiteral("Dunel"));                            \
        QCoreApplication::setApplicationName(QStringLiteral("VexaEditor"));                        \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }

// Core tests: QtCore and QtGui only (painting into images works offscreen).
#define VEXA_CORE_TEST_MAIN(TestObject) VEXA_TEST_MAIN_WITH(QGuiApplication, TestObject)
// Widget and map tests (include <QApplication> first; they link the widget library).
#define VEXA_GUI_TEST_MAIN(TestObject) VEXA_TEST_MAIN_WITH(QApplication, TestObject)
