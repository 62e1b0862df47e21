#include "common/atomicfile.h"
#include "common/appsettings.h"
#include "app/mainwindow.h"
#include "map/mapbridge.h"
#include "map/webengineflags.h"

#include <QApplication>

#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <memory>
#include <unistd.h>

int main(int argc, char **argv)
{
    // First of all: libraries that write files while starting (the audio client sizes a
    // shared-memory file) must meet a file-size limit as a write error, not as a silent kill.
    vexa::ignore_file_size_signal();
    // Before the web engine starts: it reads its flags and the sandbox switch once.
    vexa::ignore_gpu_blocklist();
    // The web engine's sandbox refuses to start as root; an ordinary user keeps it.
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX")) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        std::fprintf(stderr, "vexa-editor: running as root, the web engine sandbox is off\n");
    }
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
    // A file given by the file manager or the shell opens as a dropped file does, with the
    // unsaved-changes prompt and the import its kind asks for.
    QStringList files;
    for (const QString &arg : QCoreApplication::arguments().mid(1))
        if (!arg.startsWith(QLatin1Char('-'))) files << QFileInfo(arg).absoluteFilePath();
    if (!files.isEmpty()) {
        // The track goes to the map page once the page is there to draw it.
        vexa::MapBridge *bridge = window._map_bridge;
        if (bridge && !bridge->isLoaded()) {
            auto opened = std::make_shared<bool>(false);
            QObject::connect(bridge, &vexa::MapBridge::pageLoaded, &window, [&window, files, opened] {
                if (*opened) return;
                *opened = true;
                window._open_dropped(files);
            });
        } else {
            window._open_dropped(files);
        }
    }
    window._run_test_hook_from_environment();
    return app.exec();
}
