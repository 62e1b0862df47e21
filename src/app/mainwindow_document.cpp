// The window as an observer of the open roadbook: each change the document tells of refreshes
// the header, the menus, the map and the sheet in the fixed order, as much as the change needs.
#include "app/mainwindow.h"

#include <QLineEdit>

namespace vexa {

void MainWindow::_connect_document()
{
    RoadbookDocument *doc = document.get();
    connect(doc, &RoadbookDocument::trackReplaced, this, [this] {
        // The rows and indexes named notes of the old track.
        _note_widgets_by_num.clear();
        _note_idx_by_num.clear();
        _refresh_from_document(RefreshKind::Load);
    });
    // Thinning and inversion, and their undo, recentre the map as a load does.
    connect(doc, &RoadbookDocument::trackRebuilt, this, [this] { _refresh_from_document(RefreshKind::Load); });
    connect(doc, &RoadbookDocument::pointsChanged, this, [this](int, int, int focus) {
        refresh_after_track_change(RefreshKind::PointEdit, focus >= 0 ? std::optional<int>(focus) : std::nullopt);
    });
    connect(doc, &RoadbookDocument::notesChanged, this, [this](int, int, int focus) {
        // A note edited in the sheet is already shown; an undone or redone one is not.
        if (document->history.applying())
            _refresh_notes(focus >= 0 ? std::optional<int>(focus) : std::nullopt);
    });
    // The map shows the voice-note markers with the track.
    connect(doc, &RoadbookDocument::voiceNotesChanged, this, [this] { invia_traccia_a_mappa(); });
    connect(doc, &RoadbookDocument::modifiedChanged, this, [this] { update_menu_traccia(); });
    connect(doc, &RoadbookDocument::metadataChanged, this, [this] {
        if (title_edit && title_edit->text() != document->titolo) title_edit->setText(document->titolo);
    });
    if (title_edit)
        connect(title_edit, &QLineEdit::textChanged, doc, &RoadbookDocument::setTitle);
}

void MainWindow::_refresh_from_document(RefreshKind kind)
{
    // The document keeps its history itself: the refresh must not take the track for a new one.
    const bool was = m_documentTelling;
    m_documentTelling = true;
    refresh_after_track_change(kind);
    m_documentTelling = was;
}

} // namespace vexa
