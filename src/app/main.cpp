#include "common/atomicfile.h"
#include "common/appsettings.h"
#include "app/mainwindow.h"
#include "map/webengineflags.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    // First of all: libraries that write files while starting (the audio client sizes a
    // shared-memory file) must meet a file-size limit as a write error, not as a silent kill.
    vexa::ignore_file_size_signal();
    // Before the web engine starts: it reads its flags once.
    vexa::ignore_gpu_blocklist();
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(vexa::SETTINGS_ORGANIZATION);
    QCoreApplication::setApplicationName(vexa::SETTINGS_APPLICATION);

    vexa::MainWindowOptions options;
    // For headless checks of the window without a web page or GPU.
    options.loadMap = qEnvironmentVariableIsEmpty("VEXA_NO_MAP");
    // Tests shorten the idle time before the crash-recovery snapshot.
    bool idleOk = false;
    const int idleMs = qEnvironmentVariableIntValue("VEXA_AUTOSAVE_IDLE_MS", &idleOk);
    if (idleOk && idleMs >= 0) options.autosaveIdleMs = idleMs;
    vexa::MainWindow window(nullptr, nullptr, options);
    if (!window.startup_error.isEmpty()) {
        std::fprintf(stderr, "%s\n", window.startup_error.toLocal8Bit().constData());
        return 1;
    }
    window.showMaximized();
    window._run_test_hook_from_environment();
    return app.exec();
}
