#pragma once

#include "track/trackpoint.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUndoStack>
#include <QVector>

#include <optional>

namespace vexa {

// One recorded change of the track. It holds only what changed: a stretch of consecutive points
// (the points inserted, removed or moved) and the scattered records outside it (renumbered notes,
// road types, note content), each in the version that is NOT in the track now. Applying swaps the
// two versions, so the same delta serves undo and redo and nothing is ever held twice.
struct TrackDelta
{
    enum class Form
    {
        Splice,  // the stretch [start, start + currentLength) and the scattered records
        Reverse, // the whole track reversed (an inversion), plus the scattered records
    };
    Form form = Form::Splice;
    int start = 0;
    int currentLength = 0;     // length of the stretch in the track now
    QList<TrackPoint> stretch; // the other version of the stretch
    // Records outside the stretch. A key >= 0 is a position from the start, a key < 0 one from
    // the end (-1 the last point): both name the same record before and after a splice.
    QList<QPair<int, TrackPoint>> scattered;

    bool isEmpty() const
    {
        return form == Form::Splice && stretch.isEmpty() && currentLength == 0 && scattered.isEmpty();
    }
    // Points held by the delta (its memory, in records).
    qsizetype heldRecords() const { return stretch.size() + scattered.size(); }

    // Turns the track into the other version. `towardsOlder` is true for an undo; only the
    // reversal needs it (its records are swapped after the reversal one way, before it the
    // other). Returns the track index the views should show, or nullopt.
    std::optional<int> apply(Track &track, bool towardsOlder);
};

// The change from `before` to `after`. `contentBefore` gives the note content each point of
// `before` had (a copy of the track shares its content with the live track, which is edited in
// place); points it lacks keep the content `before` holds. `allowReverse` lets an inversion be
// recorded as a reversal, with no points stored. `before` is consumed.
TrackDelta diff_tracks(Track before, const Track &after, const QHash<int, NoteContent> &contentBefore,
                       bool allowReverse);

// Equality of what a record means: exact coordinates and values; a missing content record is the
// same as an empty one, and a text not yet written the same as an empty text (the sheet writes
// "" on every note it shows). `indiceShift` is what after.indice must exceed before.indice by.
bool same_record(const TrackPoint &before, const TrackPoint &after, int indiceShift = 0);
bool same_content(const NoteContent *a, const NoteContent *b);

// The catalogue key naming a note edit from the records it changed (before, after), e.g.
// "undo.icon_turn"; "undo.note_edit" when nothing more precise applies.
QString note_edit_name(const QList<QPair<TrackPoint, TrackPoint>> &changes);

// The undo history of the open roadbook over its track: a QUndoStack of named edits. Track
// commands bracket their edit with begin()/commit(); note edits, which happen in the sheet's
// rows, are found afterwards by recordNoteEdit() against a shadow of the note content and the
// road types. Loads and opens call reset(), saves markSaved().
class EditHistory : public QObject
{
    Q_OBJECT
public:
    static constexpr int UNDO_LIMIT = 200;

    // How the views refresh after a step: as after the original edit.
    enum class Refresh
    {
        PointEdit,  // a point command: header, map, then the sheet after the current event
        WholeTrack, // thinning, inversion: header, map, the sheet at once
        Note,       // a note edit: the sheet's rows
    };
    Q_ENUM(Refresh)

    explicit EditHistory(Track &track, QObject *parent = nullptr);
    ~EditHistory() override;

    QUndoStack &stack() { return m_stack; }
    const Track &track() const { return m_track; }

    // Forgets every step; the track as it is becomes the base. `matchesFile`: it is what the file
    // on disk holds, so undoing back to here clears the modified flag; otherwise nothing does.
    void reset(bool matchesFile);
    // The track as it is was written to the file: undoing past it sets the modified flag again,
    // coming back clears it. The steps are kept.
    void markSaved();
    // A history over a track that is only read keeps no copy of its notes to tell note edits
    // by (the copy is as large as the notes); note edits are then not recorded.
    void keepNoNoteShadow();

    // A track command is about to edit: keeps the track as it is (shared, copied only when the
    // edit writes). `nameKey` is the catalogue key of the step's name.
    void begin(const QString &nameKey, Refresh refresh);
    // Records the edit begun last; false when it changed nothing.
    bool commit();
    // Drops a begun edit that did not happen.
    void cancel();
    bool recording() const { return m_pending.has_value(); }
    // True while an undo or redo writes the track.
    bool applying() const { return m_applying; }

    // After a note edit of the sheet: records what changed since the last step; false when
    // nothing did.
    bool recordNoteEdit();

    // Records held by all steps (their memory, in track point records).
    qsizetype heldRecords() const;
    // The stretch of the track the last recorded or applied step changed, in the track as it is
    // now: every index it touched lies in [first, first + count).
    struct Span
    {
        int first = 0;
        int count = 0;
    };
    Span lastSpan() const { return m_lastSpan; }

Q_SIGNALS:
    // An undo or redo changed the track: the views refresh as `refresh` says.
    void stepApplied(vexa::EditHistory::Refresh refresh, int focusIndex);

private:
    friend class TrackEditCommand;
    void applyStep(TrackDelta &delta, Refresh refresh, bool towardsOlder);
    void push(const QString &nameKey, Refresh refresh, TrackDelta delta);
    void syncShadow();

    void noteSpan(const TrackDelta &delta);

    Track &m_track;
    QUndoStack m_stack;
    Span m_lastSpan;
    bool m_applying = false;
    struct Pending
    {
        Track before;
        QString nameKey;
        Refresh refresh = Refresh::PointEdit;
        quint64 serial = 0;
    };
    quint64 m_pendingSerial = 0;
    std::optional<Pending> m_pending;
    // The state after the last step: road types of every point (in, out) and the content of every
    // point that has any, as values.
    QVector<int> m_roads;
    QHash<int, NoteContent> m_notes;
    bool m_noShadow = false;
};

} // namespace vexa
