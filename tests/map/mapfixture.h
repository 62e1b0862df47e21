#pragma once

#include "map/mapbridge.h"
#include "scripteddialogs.h"

#include <QMutex>
#include <QPointF>
#include <QStringList>
#include <QTemporaryDir>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

#include <functional>
#include <memory>

namespace vexa::test {

// Refuses every request that would leave the machine and records what was asked, so map
// tests run offline (tiles fail, as they may for a user) and can check the addresses.
class OfflineInterceptor : public QWebEngineUrlRequestInterceptor
{
public:
    void interceptRequest(QWebEngineUrlRequestInfo &info) override;
    QStringList remote() const;
    void clear();

private:
    mutable QMutex m_lock;
    QStringList m_remote;
};

// A shown web view with the bridge over it and the page loaded from `resourceDir`.
class MapFixture
{
public:
    explicit MapFixture(const QString &resourceDir, const QString &settingsFile = {});
    ~MapFixture();

    // Loads the page and waits for it; false (with the reason in error) when it did not come.
    bool load(QString *error = nullptr);
    // Waits until the map has its style and sources.
    bool waitReady(int ms = 60000);
    // Waits until the map has drawn what it was given.
    bool waitIdle(int ms = 60000);

    // Polls cond (which may run scripts) until it holds.
    bool waitFor(const std::function<bool()> &cond, int ms = 30000);
    // Runs a script and waits for its result.
    QVariant js(const QString &script, int ms = 30000);
    // View pixel of a position, rounded to whole pixels.
    QPointF project(double lon, double lat);
    // A left click (press, release, click) at a view pixel, as the map's canvas receives it.
    void click(QPointF at);
    // The pointer moved to a view pixel, no button held.
    void hover(QPointF at);
    // Press at `from`, move in steps to `to`, release there.
    void drag(QPointF from, QPointF to, int steps = 8);

    QWebEngineView view;
    ScriptedDialogs dialogs;
    std::unique_ptr<MapBridge> bridge;
    QStringList consoleErrors;
    static OfflineInterceptor &interceptor();
};

// Runs a script in `view`'s page and waits up to `ms` for its result (invalid when none came).
QVariant runJs(QWebEngineView *view, const QString &script, int ms);
// Polls cond (which may run scripts) until it holds or `ms` have passed; the last answer.
bool pollUntil(const std::function<bool()> &cond, int ms);

// Whether the web engine offers WebGL here.
bool hasWebGl(MapFixture &f);

// The track points of a GPX file, in order, as plain points (no notes).
Track readGpxTrack(const QString &path);

} // namespace vexa::test
