// Autosave and crash recovery: a snapshot of the unsaved roadbook in the user's data folder
// after some idle time, offered back (Restore or Discard) when the editor starts after a run
// that did not end cleanly. The store and its locking live in files/recoverysnapshot.
#include "app/mainwindow.h"

#include "common/catalogue.h"
#include "common/dialogs.h"
#include "common/windowinput.h"
#include "files/recoverysnapshot.h"
#include "files/roadbookreader.h"
#include "files/roadbookwriter.h"
#include "sheet/iconlibrary.h"
#include "track/gpximport.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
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

void MainWindow::_start_recovery()
{
    recovery = std::make_unique<RecoveryStore>(
        m_options.recoveryDir.isEmpty() ? RecoveryStore::default_folder() : m_options.recoveryDir);
    if (const auto err = recovery->open()) std::fprintf(stderr, "recovery: %s\n", qPrintable(*err));
    autosave_clock = std::make_unique<AutosaveClock>(std::max(0, m_options.autosaveIdleMs));

    _input_filter = new WindowInputFilter(
        this, [this] { autosave_clock->activity(nowMs()); },
        [this](const QStringList &paths) { _open_dropped(paths); });

    _autosave_watch = new QTimer(this);
    // A tenth of the idle time, so a snapshot is at most that late, but not busier than 20 Hz.
    _autosave_watch->setInterval(std::clamp(m_options.autosaveIdleMs / 10, 50, 1000));
    connect(_autosave_watch, &QTimer::timeout, this, &MainWindow::_autosave_tick);
    _autosave_watch->start();

    if (m_options.offerRecovery) QTimer::singleShot(0, this, [this] { offer_recovery(); });
}

void MainWindow::_autosave_tick()
{
    if (!recovery || !autosave_clock) return;
    switch (autosave_clock->tick(nowMs(), file_modificato_flag, recovery->has_snapshot())) {
    case AutosaveClock::Action::None:
        return;
    case AutosaveClock::Action::Remove:
        // Saved, reloaded or opened since: the copy is out of date and not needed.
        recovery->remove_snapshot();
        return;
    case AutosaveClock::Action::Write:
        _write_recovery_snapshot();
        return;
    }
}

void MainWindow::_write_recovery_snapshot()
{
    // Whatever the outcome, the next attempt waits for new activity: a failing disk must not
    // be retried (and reported) every tick.
    autosave_clock->written();
    const QString title = title_edit ? title_edit->text().trimmed() : QString();
    // The document a save would write now.
    RoadbookMeta meta{title, {}};
    if (!logo_path.trimmed().isEmpty()) meta.logo_path = QFileInfo(logo_path).absoluteFilePath();
    const QByteArray document = roadbook_document(database_traccia, meta, IconLibrary(programDir()));
    RecoveryInfo info;
    info.time = QDateTime::currentDateTime();
    info.source_name = nome_file_gpx;
    info.roadbook_path = last_roadbook_path;
    info.roadbook_loaded = roadbook_caricato;
    if (const auto err = recovery->write(document, info))
        show_status(t(QStringLiteral("recovery.write_failed"), {{QStringLiteral("error"), *err}}), 10000);
}

void MainWindow::_discard_recovery_snapshot()
{
    if (recovery) recovery->remove_snapshot();
}

void MainWindow::_recovery_clean_close()
{
    if (recovery) recovery->close();
}

bool MainWindow::offer_recovery()
{
    if (!recovery) return false;
    const QList<RecoveryCandidate> found = recovery->claim_orphans();
    bool restored = false;
    for (const RecoveryCandidate &c : found) {
        if (restored) {
            // One roadbook at a time: the others wait for the next start.
            recovery->release(c);
            continue;
        }
        const int chosen = dialogs().custom(
            this, QMessageBox::Question, t(QStringLiteral("recovery.title")),
            t(QStringLiteral("recovery.text"), {{QStringLiteral("time"), snapshotTimeText(c.info.time)},
                                                {QStringLiteral("name"), c.info.source_name}}),
            {{t(QStringLiteral("recovery.restore")), QMessageBox::AcceptRole},
             {t(QStringLiteral("recovery.discard")), QMessageBox::DestructiveRole}},
            0);
        if (chosen == 0) {
            restored = _restore_snapshot(c);
        } else if (chosen == 1) {
            recovery->discard(c);
        } else {
            // Closed without an answer: nothing is thrown away.
            recovery->release(c);
        }
    }
    return restored;
}

bool MainWindow::_restore_snapshot(const RecoveryCandidate &c)
{
    const auto bytes = RecoveryStore::read(c);
    OpenedRoadbook r;
    if (bytes) r = read_roadbook(*bytes, c.snapshot_path, IconLibrary(programDir()));
    if (!bytes || r.outcome != OpenedRoadbook::Outcome::Opened) {
        // Kept for whoever wants to look at it, but no longer offered at every start.
        const QString kept = recovery->set_aside(c);
        dialogs().message(this, QMessageBox::Warning, t(QStringLiteral("recovery.title")),
                          t(QStringLiteral("recovery.unreadable"),
                            {{QStringLiteral("path"), QDir::toNativeSeparators(kept)}}));
        return false;
    }

    termina_muovi_punto();
    roadbook_caricato = c.info.roadbook_loaded;
    _take_roadbook_track(std::move(r.track));
    nome_file_gpx = c.info.source_name;
    // The user's own document stays where it was; the next save proposes it.
    last_roadbook_path = c.info.roadbook_path;
    // The document's own title member: the reader's fallback would name the snapshot file.
    if (title_edit)
        title_edit->setText(r.title == QFileInfo(c.snapshot_path).completeBaseName() ? QString() : r.title);
    if (roadbook_caricato && title_edit)
        setWindowTitle(QStringLiteral("Vexa Editor — ") + title_edit->text());
    if (const auto logo = choose_logo(r.logo_path, default_logo_path)) _set_logo_from_path(logo->path);

    // Restored work is still unsaved work: the prompt asks for it, the history starts from it
    // as from an unsaved state, and the copy is ours now.
    file_modificato_flag = true;
    refresh_after_track_change(RefreshKind::Load);
    if (const auto err = recovery->write(*bytes, c.info))
        show_status(t(QStringLiteral("recovery.write_failed"), {{QStringLiteral("error"), *err}}), 10000);
    recovery->discard(c);
    show_status(
        t(QStringLiteral("recovery.restored"), {{QStringLiteral("time"), snapshotTimeText(c.info.time)}}),
        5000);
    return true;
}

void MainWindow::_run_test_hook_from_environment()
{
    const QString gpx = qEnvironmentVariable("VEXA_TEST_EDIT_GPX");
    if (gpx.isEmpty()) return;
    GpxImportResult r = import_gpx_file(gpx);
    if (!r.ok) {
        std::fprintf(stderr, "VEXA_TEST_EDIT_GPX: %s\n", qPrintable(r.failure.text));
        return;
    }
    database_traccia = std::move(r.track);
    nome_file_gpx = r.sourceName;
    if (title_edit) title_edit->setText(nome_file_gpx);
    // One edit of each kind that a snapshot must carry: a caption and a header CAP.
    for (TrackPoint &p : database_traccia) {
        if (!p.isNote()) continue;
        p.note().testo = QStringLiteral("RECOVERY TEST");
        p.note().cap_hdr = 123.0;
        break;
    }
    file_modificato_flag = true;
    refresh_after_track_change(RefreshKind::Load);
    std::fputs("TEST-EDIT-DONE\n", stdout);
    std::fflush(stdout);
}

} // namespace vexa
