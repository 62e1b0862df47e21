#include "app/recoveryflow.h"

#include "app/mainwindow.h"
#include "common/catalogue.h"
#include "common/dialogs.h"
#include "files/recoverysnapshot.h"
#include "files/documentio.h"
#include "files/roadbookreader.h"
#include "files/roadbookwriter.h"
#include "sheet/iconlibrary.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QLocale>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace vexa {

namespace {

// One monotonic clock for the idle time of every window.
qint64 nowMs()
{
    static QElapsedTimer clock;
    if (!clock.isValid()) clock.start();
    return clock.elapsed();
}

QString snapshotTimeText(const QDateTime &time)
{
    return QLocale::c().toString(time.toLocalTime(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace

RecoveryFlow::RecoveryFlow(MainWindow &window) : m_window(window) {}

RecoveryFlow::~RecoveryFlow() = default;

void RecoveryFlow::start()
{
    const MainWindowOptions &options = m_window.options();
    m_store = std::make_unique<RecoveryStore>(options.recoveryDir.isEmpty() ? RecoveryStore::default_folder()
                                                                            : options.recoveryDir);
    if (const auto err = m_store->open()) std::fprintf(stderr, "recovery: %s\n", qPrintable(*err));
    m_clock = std::make_unique<AutosaveClock>(std::max(0, options.autosaveIdleMs));

    m_watch = new QTimer(this);
    // A tenth of the idle time, so a snapshot is at most that late, but not busier than 20 Hz.
    m_watch->setInterval(std::clamp(options.autosaveIdleMs / 10, 50, 1000));
    connect(m_watch, &QTimer::timeout, this, &RecoveryFlow::tick);
    m_watch->start();
    // A save or a first edit is acted on at once, not at the watch's next turn.
    connect(m_window.document.get(), &RoadbookDocument::modifiedChanged, this, &RecoveryFlow::tick);

    if (options.offerRecovery) QTimer::singleShot(0, this, [this] { offer(); });
}

void RecoveryFlow::activity()
{
    if (m_clock) m_clock->activity(nowMs());
}

void RecoveryFlow::tick()
{
    if (!m_store || !m_clock) return;
    switch (m_clock->tick(nowMs(), m_window.document->file_modificato_flag, m_store->has_snapshot())) {
    case AutosaveClock::Action::None:
        return;
    case AutosaveClock::Action::Remove:
        // Saved, reloaded or opened since: the copy is out of date and not needed.
        m_store->remove_snapshot();
        return;
    case AutosaveClock::Action::Write:
        write_snapshot();
        return;
    }
}

void RecoveryFlow::write_snapshot()
{
    if (!m_store || !m_clock) return;
    // Whatever the outcome, the next attempt waits for new activity: a failing disk must not
    // be retried (and reported) every tick.
    m_clock->written();
    const RoadbookDocument &doc = *m_window.document;
    // The document a save would write now.
    const QByteArray document =
        roadbook_document(doc.database_traccia, document_meta(doc), IconLibrary(m_window.programDir()));
    RecoveryInfo info;
    info.time = QDateTime::currentDateTime();
    info.source_name = doc.nome_file_gpx;
    info.roadbook_path = doc.last_roadbook_path;
    info.roadbook_loaded = doc.roadbook_caricato;
    if (const auto err = m_store->write(document, info))
        m_window.show_status(t(QStringLiteral("recovery.write_failed"), {{QStringLiteral("error"), *err}}), 10000);
}

void RecoveryFlow::discard_snapshot()
{
    if (m_store) m_store->remove_snapshot();
}

void RecoveryFlow::clean_close()
{
    if (m_store) m_store->close();
}

bool RecoveryFlow::offer()
{
    if (!m_store) return false;
    const QList<RecoveryCandidate> found = m_store->claim_orphans();
    bool restored = false;
    for (const RecoveryCandidate &c : found) {
        if (restored) {
            // One roadbook at a time: the others wait for the next start.
            m_store->release(c);
            continue;
        }
        const int chosen = m_window.dialogs().custom(
            &m_window, QMessageBox::Question, t(QStringLiteral("recovery.title")),
            t(QStringLiteral("recovery.text"), {{QStringLiteral("time"), snapshotTimeText(c.info.time)},
                                                {QStringLiteral("name"), c.info.source_name}}),
            {{t(QStringLiteral("recovery.restore")), QMessageBox::AcceptRole},
             {t(QStringLiteral("recovery.discard")), QMessageBox::DestructiveRole}},
            0);
        if (chosen == 0) {
            restored = restore(c);
        } else if (chosen == 1) {
            m_store->discard(c);
        } else {
            // Closed without an answer: nothing is thrown away.
            m_store->release(c);
        }
    }
    return restored;
}

bool RecoveryFlow::restore(const RecoveryCandidate &c)
{
    MainWindow &w = m_window;
    const auto bytes = RecoveryStore::read(c);
    OpenedRoadbook r;
    if (bytes) r = read_roadbook(*bytes, c.snapshot_path, IconLibrary(w.programDir()));
    if (!bytes || r.outcome != OpenedRoadbook::Outcome::Opened) {
        // Kept for whoever wants to look at it, but no longer offered at every start.
        const QString kept = m_store->set_aside(c);
        w.dialogs().message(&w, QMessageBox::Warning, t(QStringLiteral("recovery.title")),
                            t(QStringLiteral("recovery.unreadable"),
                              {{QStringLiteral("path"), QDir::toNativeSeparators(kept)}}));
        return false;
    }

    w.termina_muovi_punto();
    RoadbookDocument::Replacement what;
    what.sourceName = c.info.source_name;
    // The document's own title member: the reader's fallback would name the snapshot file.
    what.title = r.title == QFileInfo(c.snapshot_path).completeBaseName() ? QString() : r.title;
    // The user's own document stays where it was; the next save proposes it.
    what.roadbookPath = c.info.roadbook_path;
    what.roadbookLoaded = c.info.roadbook_loaded;
    // Restored work is still unsaved work: the prompt asks for it, the history starts from it
    // as from an unsaved state, and the copy is ours now.
    what.modified = true;
    if (what.roadbookLoaded) w.setWindowTitle(QStringLiteral("Vexa Editor — ") + what.title);
    w.document->replace(std::move(r.track), what);
    if (const auto logo = choose_logo(r.logo_path, w.default_logo_path)) w._set_logo_from_path(logo->path);
    if (const auto err = m_store->write(*bytes, c.info))
        w.show_status(t(QStringLiteral("recovery.write_failed"), {{QStringLiteral("error"), *err}}), 10000);
    m_store->discard(c);
    w.show_status(
        t(QStringLiteral("recovery.restored"), {{QStringLiteral("time"), snapshotTimeText(c.info.time)}}),
        5000);
    return true;
}

} // namespace vexa
