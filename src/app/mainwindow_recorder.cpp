// The Import menu: the recorder pack import and the voice-note import. The core
// (recorder/*) reads and checks everything; these operations add the dialogs, the window
// state and the refresh.
#include "app/mainwindow.h"

#include "app/boxicon.h"

#include "common/paths.h"
#include "common/recentfiles.h"
#include "common/catalogue.h"
#include "common/dialogs.h"
#include "recorder/recorderpack.h"
#include "recorder/voicenoteimport.h"

#include <QDir>
#include <QLineEdit>

#include <exception>

namespace vexa {

namespace {

QString documentsDir()
{
    return documents_folder();
}

} // namespace

QMessageBox::StandardButton MainWindow::_show_box(const BoxMessage &box, QMessageBox::StandardButtons buttons,
                                                  QMessageBox::StandardButton defaultButton)
{
    if (!box.details.isEmpty())
        return dialogs().messageWithDetails(this, boxIcon(box.icon), box.title, box.text, box.details, buttons,
                                            defaultButton);
    return dialogs().message(this, boxIcon(box.icon), box.title, box.text, buttons, defaultButton);
}

void MainWindow::importa_da_vexa_recorder(const QString &givenPath)
{
    roadbook_caricato = false;
    termina_muovi_punto();
    if (file_modificato_flag && !warning_chiudiSovrascrivi()) return;
    const QString path =
        !givenPath.isEmpty()
            ? givenPath
            : dialogs().openFileName(this, QStringLiteral("Importa da Vexa Recorder"), documentsDir(),
                                     QStringLiteral("Archivio Vexa Recorder (*.zip)"));
    if (path.isEmpty()) return;

    // Read and checked whole before anything is replaced: every refusal leaves the track,
    // its notes and the voice notes as they were.
    RecorderImportResult r = import_recorder_pack(path);
    if (!r.ok) {
        _show_box(r.failure);
        return;
    }

    _note_recent(path, FileKind::RecorderPack);
    try {
        // A new track, as a load: the views refresh and the undo history starts afresh.
        document->replaceWithImport(std::move(r.track), r.sourceName);
        if (!r.collisionBox.isEmpty()) _show_box(r.collisionBox);
        _show_box(r.summary);
        if (_show_box(r.offer, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes)
            riduci_punti_rdp(soglia_rdp_default);
    } catch (const std::exception &e) {
        dialogs().message(this, QMessageBox::Warning, QStringLiteral("Importa da Vexa Recorder"),
                          QStringLiteral("Errore durante l\u2019importazione:\n") +
                              QString::fromUtf8(e.what()));
    }
}

void MainWindow::importa_note_audio(const QString &givenPath)
{
    if (database_traccia.isEmpty()) {
        dialogs().message(this, QMessageBox::Warning, t(QStringLiteral("audio_import.title")),
                          t(QStringLiteral("audio_import.open_track_first")));
        return;
    }
    const QString filters = QStringLiteral("Vexa Recorder (*.zip *_audio_notes.json);;"
                                           "Archivio ZIP (*.zip);;"
                                           "JSON note audio (*_audio_notes.json)");
    const QString path = !givenPath.isEmpty()
                             ? givenPath
                             : dialogs().openFileName(this, t(QStringLiteral("audio_import.select_file")),
                                                      documentsDir(), filters);
    if (path.isEmpty()) return;

    // The lists are replaced only once every note was handled.
    VoiceNoteImportResult r = import_voice_notes(database_traccia, path);
    if (!r.ok) {
        _show_box(r.failure);
        return;
    }
    document->setVoiceNotes(std::move(r.placed), std::move(r.unplaced));
    _show_box(r.report);
    show_status(r.status, 3000);
}

} // namespace vexa
