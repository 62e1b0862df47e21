/*
 * Keeps the open roadbook's track, metadata, voice notes and modified flag in step with its edit
 * history, and tells observers by signals. An edit runs from beginEdit to commitEdit or
 * cancelEdit; recordNoteEdit takes a single call. After a commit, undo or redo, the modified flag
 * is derived from whether the undo stack is clean. State is written before the signal that
 * announces it.
 */
#include "track/roadbookdocument.h"

#include <QUndoStack>

#include <utility>

namespace vexa {

RoadbookDocument::RoadbookDocument(QObject *parent) : QObject(parent)
{
    // undo() and redo() do not call tellEdit themselves; steps the history applies are announced
    // through this connection.
    connect(&history, &EditHistory::stepApplied, this, &RoadbookDocument::tellEdit);
}

RoadbookDocument::~RoadbookDocument() = default;

void RoadbookDocument::replace(Track &&track, const Replacement &what)
{
    // An edit still open belongs to the old track, so it is cancelled before the track is swapped.
    history.cancel();
    database_traccia = std::move(track);
    nome_file_gpx = what.sourceName;
    titolo = what.title;
    if (what.logoPath) logo_path = *what.logoPath;
    last_roadbook_path = what.roadbookPath;
    roadbook_caricato = what.roadbookLoaded;
    wpt_audio.clear();
    wpt_audio_non_collocati.clear();
    // Compared before the flag is overwritten, so modifiedChanged goes out only on a real change.
    const bool flagChanged = file_modificato_flag != what.modified;
    file_modificato_flag = what.modified;
    // Undoing back to here clears the flag only when the track is what a file holds.
    history.reset(!what.modified);
    // Every field is final before anyone hears: an observer reads the whole new state.
    Q_EMIT metadataChanged();
    Q_EMIT trackReplaced();
    if (flagChanged) Q_EMIT modifiedChanged(what.modified);
}

// The roadbook path is carried over by hand, as replace() would otherwise overwrite it; the logo
// stays because logoPath is left unset.
void RoadbookDocument::replaceWithImport(Track &&track, const QString &sourceName)
{
    Replacement what;
    what.sourceName = sourceName;
    what.title = sourceName;
    what.roadbookPath = last_roadbook_path;
    replace(std::move(track), what);
}

void RoadbookDocument::clear(const QString &logoPath)
{
    Replacement what;
    what.logoPath = logoPath;
    replace(Track(), what);
}

void RoadbookDocument::setTitle(const QString &title)
{
    if (titolo == title) return;
    titolo = title;
    Q_EMIT metadataChanged();
}

void RoadbookDocument::setLogoPath(const QString &path)
{
    if (logo_path == path) return;
    logo_path = path;
    Q_EMIT metadataChanged();
}

void RoadbookDocument::setSourceName(const QString &name)
{
    if (nome_file_gpx == name) return;
    nome_file_gpx = name;
    Q_EMIT metadataChanged();
}

// Leaves the history alone, so a flag set here lasts only until the next commit, undo or redo
// recomputes it.
void RoadbookDocument::setModified(bool modified)
{
    if (file_modificato_flag == modified) return;
    file_modificato_flag = modified;
    Q_EMIT modifiedChanged(modified);
}

void RoadbookDocument::setVoiceNotes(QVariantList placed, QVariantList unplaced)
{
    wpt_audio = std::move(placed);
    wpt_audio_non_collocati = std::move(unplaced);
    Q_EMIT voiceNotesChanged();
}

// The refresh kind is remembered because commitEdit needs it to choose the signal.
void RoadbookDocument::beginEdit(const QString &nameKey, EditHistory::Refresh refresh)
{
    m_editRefresh = refresh;
    history.begin(nameKey, refresh);
}

// When the history records nothing, neither flag nor observers are touched. Otherwise the flag is
// updated first, so those hearing of the edit read the right one.
bool RoadbookDocument::commitEdit(int focusIndex)
{
    if (!history.commit()) return false;
    syncModifiedWithHistory();
    tellEdit(m_editRefresh, focusIndex);
    return true;
}

void RoadbookDocument::cancelEdit()
{
    history.cancel();
}

bool RoadbookDocument::recordNoteEdit()
{
    if (!history.recordNoteEdit()) return false;
    syncModifiedWithHistory();
    const EditHistory::Span span = history.lastSpan();
    Q_EMIT notesChanged(span.first, span.count, -1);
    return true;
}

bool RoadbookDocument::undo()
{
    if (!history.stack().canUndo()) return false;
    history.stack().undo();
    syncModifiedWithHistory();
    return true;
}

bool RoadbookDocument::redo()
{
    if (!history.stack().canRedo()) return false;
    history.stack().redo();
    syncModifiedWithHistory();
    return true;
}

// The history is marked first; otherwise the next sync would measure against the previous save.
// `saved` goes out last, when path and flag are final.
void RoadbookDocument::markSaved(const QString &path)
{
    history.markSaved();
    if (last_roadbook_path != path) {
        last_roadbook_path = path;
        Q_EMIT metadataChanged();
    }
    setModified(false);
    Q_EMIT saved(path);
}

// Undoing to the saved step clears the flag, and undoing past it sets it again.
void RoadbookDocument::syncModifiedWithHistory()
{
    setModified(!history.stack().isClean());
}

void RoadbookDocument::tellEdit(EditHistory::Refresh refresh, int focusIndex)
{
    const EditHistory::Span span = history.lastSpan();
    // A rebuilt track is announced without span or focus; the other kinds pass the span of the
    // last step.
    switch (refresh) {
    case EditHistory::Refresh::PointEdit:
        Q_EMIT pointsChanged(span.first, span.count, focusIndex);
        break;
    case EditHistory::Refresh::WholeTrack:
        Q_EMIT trackRebuilt();
        break;
    case EditHistory::Refresh::Note:
        Q_EMIT notesChanged(span.first, span.count, focusIndex);
        break;
    }
}

} // namespace vexa
