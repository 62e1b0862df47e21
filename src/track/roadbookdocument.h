#pragma once

#include "track/edithistory.h"
#include "track/trackpoint.h"

#include <QObject>
#include <QString>
#include <QVariantList>

#include <optional>

namespace vexa {

// The open roadbook, with no view attached: the track and its notes, the title, logo and
// source, where it was last opened or saved, whether it has unsaved changes, the voice notes
// laid over it and the undo history. The editor's window, sheet and map, the recovery clock,
// the printers and vexa-cli all work on one of these.
//
// The state is held under the names the rest of the program uses, as public fields, so views
// read it without copies. Changes go through the members below, which tell the observers.
class RoadbookDocument : public QObject
{
    Q_OBJECT

public:
    explicit RoadbookDocument(QObject *parent = nullptr);
    ~RoadbookDocument() override;

    Track database_traccia;
    bool file_modificato_flag = false;
    QString nome_file_gpx;      // source file name, no folder, no extension
    QString titolo;             // as typed; trimmed where it is written out
    QString logo_path;          // the header logo's file; empty: none chosen
    QString last_roadbook_path; // the document file last opened or saved
    bool roadbook_caricato = false;
    QVariantList wpt_audio;               // voice notes placed on the track
    QVariantList wpt_audio_non_collocati; // voice notes no point was near enough to
    EditHistory history{database_traccia};

    // What comes with a track that replaces the document's whole.
    struct Replacement
    {
        QString sourceName;
        QString title;
        std::optional<QString> logoPath; // nullopt: the logo stays
        QString roadbookPath;            // the document file it came from, if any
        bool roadbookLoaded = false;     // a saved roadbook (not a raw track) was opened
        bool modified = false;           // differs from any file on disk (a restored snapshot)
    };
    // Takes `track` in place of the old one. The voice notes of the old track go with it, the
    // history starts again from here.
    void replace(Track &&track, const Replacement &what);
    // A GPX file's or a recorder pack's track: the title is the source name, the document file
    // stays the one a save proposes.
    void replaceWithImport(Track &&track, const QString &sourceName);
    // New roadbook: no track, no title, no source, no file; `logoPath` is the logo it starts with.
    void clear(const QString &logoPath = QString());

    void setTitle(const QString &title);
    void setLogoPath(const QString &path);
    void setSourceName(const QString &name);
    void setModified(bool modified);
    void setVoiceNotes(QVariantList placed, QVariantList unplaced);

    // An edit of the track by a command (a point command, thinning, inversion): begun before the
    // track is written, committed after. `nameKey` names the step in the history.
    void beginEdit(const QString &nameKey, EditHistory::Refresh refresh);
    // Records the edit; false when it changed nothing. Tells the observers what changed;
    // `focusIndex` (or -1) is the point the views should bring into sight.
    bool commitEdit(int focusIndex = -1);
    void cancelEdit();
    // How the edit begun last refreshes the views.
    EditHistory::Refresh editRefresh() const { return m_editRefresh; }
    // A note edit made in place (a caption typed, an icon moved): recorded against the last
    // step; false when nothing changed.
    bool recordNoteEdit();
    bool undo();
    bool redo();
    // The document was written to `path` as it is now.
    void markSaved(const QString &path);
    // The modified flag as the history sees it: clean exactly at the last load, open or save.
    void syncModifiedWithHistory();

Q_SIGNALS:
    // The track was replaced whole (load, open, import, restore, new).
    void trackReplaced();
    // A command reshaped the whole track (thinning, inversion, or their undo).
    void trackRebuilt();
    // Points in [first, first + count) of the track as it is now were edited, inserted or
    // removed; `focusIndex` (or -1) is the point the views should bring into sight.
    void pointsChanged(int first, int count, int focusIndex);
    // Note content or road types of points in [first, first + count) changed.
    void notesChanged(int first, int count, int focusIndex);
    // Title, logo, source name or document file changed.
    void metadataChanged();
    void modifiedChanged(bool modified);
    // The voice notes laid over the track changed (a replaced track drops its own, told by
    // trackReplaced).
    void voiceNotesChanged();
    void saved(const QString &path);

private:
    EditHistory::Refresh m_editRefresh = EditHistory::Refresh::PointEdit;
    void tellEdit(EditHistory::Refresh refresh, int focusIndex);
};

} // namespace vexa
