#pragma once

#include <QObject>

#include <memory>

class QTimer;

namespace vexa {

class AutosaveClock;
class MainWindow;
class RecoveryStore;
struct RecoveryCandidate;

// The window's crash recovery: a snapshot of the unsaved roadbook written after idle time,
// removed by a save or a clean close, and offered back after a run that did not end cleanly.
class RecoveryFlow : public QObject
{
    Q_OBJECT

public:
    explicit RecoveryFlow(MainWindow &window);
    ~RecoveryFlow() override;

    // Opens the store and starts the idle watch; offers the orphans once the window runs
    // unless the options say otherwise.
    void start();
    // The user's input: the idle time starts again.
    void activity();
    void tick();
    void write_snapshot();
    void discard_snapshot();
    void clean_close();
    // Offers each snapshot left by a crashed run: Restore or Discard. Whether one was restored.
    bool offer();
    bool restore(const RecoveryCandidate &candidate);

    // None before start().
    RecoveryStore *store() const { return m_store.get(); }
    AutosaveClock *clock() const { return m_clock.get(); }
    QTimer *watch() const { return m_watch; }

private:
    MainWindow &m_window;
    std::unique_ptr<RecoveryStore> m_store;
    std::unique_ptr<AutosaveClock> m_clock;
    QTimer *m_watch = nullptr;
};

} // namespace vexa
