// The open roadbook with no view: a real GPX is loaded, notes are edited in place and by a point
// command, undone and redone, saved and opened again, all through the document, and what it
// tells its observers is checked at each step. Runs on QGuiApplication alone.
#include "files/documentio.h"
#include "map/pointedit.h"
#include "sheet/iconlibrary.h"
#include "testmain.h"
#include "track/gpximport.h"
#include "track/roadbookdocument.h"
#include "track/trackinversion.h"
#include "undotrack.h"
#include "../edit/edittrack.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace vexa;
using vexa::test::fullRecords;

namespace {

// Counts every signal of the document, in the order they came.
class Observer : public QObject
{
public:
    // Passing this as the context object ends every connection when the observer is destroyed. The
    // document emits on the same thread, so each slot runs at once and heard keeps the true order
    // of emission.
    explicit Observer(RoadbookDocument &doc)
    {
        connect(&doc, &RoadbookDocument::trackReplaced, this, [this] { heard << QStringLiteral("replaced"); });
        connect(&doc, &RoadbookDocument::trackRebuilt, this, [this] { heard << QStringLiteral("rebuilt"); });
        // A span is kept as a QPoint with x as the first index and y as the count, so QPoint(7, 1)
        // means point 7 alone.
        connect(&doc, &RoadbookDocument::pointsChanged, this, [this](int first, int count, int focus) {
            heard << QStringLiteral("points");
            spans << QPoint(first, count);
            focusIndex = focus;
        });
        // The third argument is dropped here, so focusIndex still holds what the last points
        // signal gave.
        connect(&doc, &RoadbookDocument::notesChanged, this, [this](int first, int count, int) {
            heard << QStringLiteral("notes");
            spans << QPoint(first, count);
        });
        connect(&doc, &RoadbookDocument::metadataChanged, this, [this] { heard << QStringLiteral("meta"); });
        // The flag becomes one of two words, so a comparison shows which way the document went as
        // well as that it changed.
        connect(&doc, &RoadbookDocument::modifiedChanged, this,
                [this](bool m) { heard << (m ? QStringLiteral("modified") : QStringLiteral("clean")); });
        connect(&doc, &RoadbookDocument::voiceNotesChanged, this, [this] { heard << QStringLiteral("voice"); });
        connect(&doc, &RoadbookDocument::saved, this, [this] { heard << QStringLiteral("saved"); });
    }
    // Returns what was heard since the last call and empties it, so each check covers just the
    // step before it. The spans and focusIndex are not reset, which lets spans.last() be read
    // after take().
    QStringList take()
    {
        QStringList h = heard;
        heard.clear();
        return h;
    }
    QStringList heard;
    QList<QPoint> spans;
    // Stays at -2, which is no valid index, until a points signal arrives.
    int focusIndex = -2;
};

// The search starts at index 1 by default, so a note on the very first point is passed over.
// Returns -1 when no note is found.
int firstNoteIndex(const Track &track, int from = 1)
{
    for (int i = from; i < track.size(); ++i)
        if (track[i].isNote()) return i;
    return -1;
}

// A note without text adds an empty string instead of being skipped, so the list has one entry per
// note and two tracks can be compared position by position.
QStringList captions(const Track &track)
{
    QStringList out;
    for (const TrackPoint &p : track)
        if (p.isNote()) out << p.noteView().testo.value_or(QString());
    return out;
}

} // namespace

class TestRoadbookDocument : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The steps depend on each other: the note index, the undo stack and the clean state reached
    // in one block are the starting point of the next.
    void loadEditUndoSaveOpen()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        RoadbookDocument doc;
        Observer seen(doc);

        // Load: a real track with waypoints takes the document's place.
        GpxImportResult import = import_gpx_file(test::realGpx(QStringLiteral("togeojson__blue_hills.gpx")));
        QVERIFY(import.ok);
        // Written straight into the field, which emits nothing, so the next take() holds the
        // import's signals alone.
        doc.wpt_audio << QVariantMap{{QStringLiteral("id"), 1}};
        doc.replaceWithImport(std::move(import.track), import.sourceName);
        QCOMPARE(seen.take(), (QStringList{"meta", "replaced"}));
        QCOMPARE(doc.database_traccia.size(), 1243);
        QCOMPARE(doc.nome_file_gpx, QStringLiteral("togeojson__blue_hills"));
        QCOMPARE(doc.titolo, doc.nome_file_gpx);
        QVERIFY(doc.wpt_audio.isEmpty()); // the voice notes of the old track went with it
        doc.setVoiceNotes({QVariantMap{{QStringLiteral("id"), 2}}}, {});
        QCOMPARE(seen.take(), (QStringList{"voice"}));
        QCOMPARE(doc.wpt_audio.size(), 1);
        QVERIFY(!doc.file_modificato_flag);
        QVERIFY(!doc.history.stack().canUndo());
        // The reference for the undo check below. It must be taken before the first edit.
        const QStringList loaded = fullRecords(doc.database_traccia);

        // A caption typed in place, then recorded: the note's span is told.
        const int note = firstNoteIndex(doc.database_traccia);
        QVERIFY(note > 0);
        // The text changes without the document being told; recordNoteEdit() then has to find the
        // difference by itself. A second call finds none and returns false.
        doc.database_traccia[note].note().testo = QStringLiteral("SX su sterrato");
        QVERIFY(doc.recordNoteEdit());
        QCOMPARE(seen.take(), (QStringList{"modified", "notes"}));
        QCOMPARE(seen.spans.last(), QPoint(note, 1));
        QVERIFY(!doc.recordNoteEdit()); // nothing more changed
        QVERIFY(seen.take().isEmpty());

        // A point command: the point after the note deleted.
        doc.beginEdit(QStringLiteral("undo.del_pt"), EditHistory::Refresh::PointEdit);
        const auto out = pointedit::cancella_punto(doc.database_traccia, note + 1);
        QVERIFY(out.changed);
        QVERIFY(doc.commitEdit(note));
        // No "modified" this time, because the caption edit had already set the flag.
        QCOMPARE(seen.take(), (QStringList{"points"}));
        QCOMPARE(seen.focusIndex, note);
        // The span may be wider than the deleted point, but it must start no later than note + 1
        // and reach past note. With note 10, a span of (10, 2) passes, since 10 <= 11 and 12 > 10,
        // while (5, 5) ends at 10 and fails.
        QVERIFY(seen.spans.last().x() <= note + 1 && seen.spans.last().x() + seen.spans.last().y() > note);
        QCOMPARE(doc.database_traccia.size(), 1242);
        const QStringList edited = fullRecords(doc.database_traccia);

        // An edit begun that changed nothing is no step and tells nothing.
        doc.beginEdit(QStringLiteral("undo.move_pt"), EditHistory::Refresh::PointEdit);
        QVERIFY(!doc.commitEdit());
        QVERIFY(seen.take().isEmpty());

        // Undo both: back to the loaded track exactly, and clean again.
        QVERIFY(doc.undo());
        QCOMPARE(seen.take(), (QStringList{"points"}));
        QVERIFY(doc.file_modificato_flag);
        QVERIFY(doc.undo());
        QCOMPARE(seen.take(), (QStringList{"notes", "clean"}));
        QCOMPARE(fullRecords(doc.database_traccia), loaded);
        QVERIFY(!doc.undo());
        // The first redo leaves the clean state, so "modified" is heard between the two steps. In
        // undo and redo the flag follows the change, whereas a fresh edit tells it first.
        QVERIFY(doc.redo());
        QVERIFY(doc.redo());
        QCOMPARE(seen.take(), (QStringList{"notes", "modified", "points"}));
        QCOMPARE(fullRecords(doc.database_traccia), edited);

        // A save that cannot be written changes nothing.
        doc.setTitle(QStringLiteral("Blue Hills "));
        QCOMPARE(seen.take(), (QStringList{"meta"}));
        const SaveResult refused =
            save_document(doc, dir.filePath(QStringLiteral("missing/folder/rb.json")), IconLibrary());
        QVERIFY(!refused.ok);
        QVERIFY(doc.file_modificato_flag);
        QVERIFY(doc.last_roadbook_path.isEmpty());
        QVERIFY(seen.take().isEmpty());

        // Save: the file is the document's, which is clean; undo past the save marks it again.
        const QString path = dir.filePath(QStringLiteral("rb.json"));
        QVERIFY(save_document(doc, path, IconLibrary()).ok);
        QCOMPARE(seen.take(), (QStringList{"meta", "clean", "saved"}));
        QCOMPARE(doc.last_roadbook_path, path);
        // The clean mark now sits at the saved state, so one step back is modified and the redo is
        // clean again.
        QVERIFY(doc.undo());
        QVERIFY(doc.file_modificato_flag);
        QVERIFY(doc.redo());
        QVERIFY(!doc.file_modificato_flag);
        seen.take();

        // Open into a new document: the same track, captions and trimmed title.
        RoadbookDocument reopened;
        Observer seenAgain(reopened);
        const OpenedRoadbook r = open_document(reopened, path, IconLibrary());
        QCOMPARE(int(r.outcome), int(OpenedRoadbook::Outcome::Opened));
        QCOMPARE(seenAgain.take(), (QStringList{"meta", "replaced"}));
        QCOMPARE(reopened.database_traccia.size(), doc.database_traccia.size());
        QCOMPARE(captions(reopened.database_traccia), captions(doc.database_traccia));
        QVERIFY(captions(reopened.database_traccia).contains(QStringLiteral("SX su sterrato")));
        QCOMPARE(reopened.titolo, QStringLiteral("Blue Hills"));
        QCOMPARE(reopened.last_roadbook_path, path);
        QVERIFY(reopened.roadbook_caricato);
        QVERIFY(!reopened.file_modificato_flag);
        QVERIFY(!reopened.history.stack().canUndo());
    }

    void failedOpenLeavesTheDocument()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        RoadbookDocument doc;
        GpxImportResult import = import_gpx_file(test::dataFile(QStringLiteral("gpx/encoding_utf-8.gpx")));
        QVERIFY(import.ok);
        doc.replaceWithImport(std::move(import.track), import.sourceName);
        // Set before the observer is attached, so its signal is not heard. A failed open that
        // reset the flag would show in the last checks.
        doc.setModified(true);
        const QStringList before = fullRecords(doc.database_traccia);

        const QString broken = dir.filePath(QStringLiteral("broken.json"));
        QFile f(broken);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The JSON stops inside the track array, so the file exists but cannot be parsed. The
        // absent file covers the other way to fail.
        f.write("{\"meta\": {\"titolo\": \"x\"}, \"track\": [");
        f.close();
        Observer seen(doc);
        for (const QString &path : {broken, dir.filePath(QStringLiteral("absent.json"))}) {
            const OpenedRoadbook r = open_document(doc, path, IconLibrary());
            // The exact failure is left open; what counts is that the open is refused and comes
            // with a status text.
            QVERIFY(r.outcome != OpenedRoadbook::Outcome::Opened);
            QVERIFY(!r.status.isEmpty());
        }
        QVERIFY(seen.take().isEmpty());
        QCOMPARE(fullRecords(doc.database_traccia), before);
        QVERIFY(doc.file_modificato_flag);
        QVERIFY(!doc.roadbook_caricato);
    }

    // Reshaping the whole track is one step told as a rebuild; a new roadbook empties it all.
    void rebuildAndNew()
    {
        RoadbookDocument doc;
        // Only the source name is filled in; the other members keep their defaults.
        RoadbookDocument::Replacement bare;
        bare.sourceName = QStringLiteral("bare");
        doc.replace(test::makeTrack(QStringLiteral("n p p p n")), bare);
        const QStringList loaded = fullRecords(doc.database_traccia);
        Observer seen(doc);

        // The refresh kind given here decides the signal: WholeTrack is told as "rebuilt", both
        // when committed and when undone, where PointEdit gave "points".
        doc.beginEdit(QStringLiteral("undo.inversion"), EditHistory::Refresh::WholeTrack);
        QCOMPARE(int(inverti_gpx(doc.database_traccia).outcome), int(InversionResult::Outcome::Inverted));
        QVERIFY(doc.commitEdit());
        QCOMPARE(seen.take(), (QStringList{"modified", "rebuilt"}));
        QVERIFY(doc.undo());
        QCOMPARE(seen.take(), (QStringList{"rebuilt", "clean"}));
        QCOMPARE(fullRecords(doc.database_traccia), loaded);

        doc.setLogoPath(QStringLiteral("/logos/club.png"));
        // Without this the document would already be clean after the undo, and clear() would have
        // no "clean" to tell.
        doc.setModified(true);
        // Drops the signals of the two setters, so the next comparison sees those of clear()
        // alone.
        seen.take();
        doc.clear();
        QCOMPARE(seen.take(), (QStringList{"meta", "replaced", "clean"}));
        QVERIFY(doc.database_traccia.isEmpty());
        QVERIFY(doc.titolo.isEmpty() && doc.nome_file_gpx.isEmpty() && doc.logo_path.isEmpty());
        // The undone inversion had left a step to redo, so both directions are checked.
        QVERIFY(!doc.history.stack().canUndo() && !doc.history.stack().canRedo());
    }
};

// The class has Q_OBJECT inside a .cpp, so the moc output must be included at the end for its
// meta-object code to be built.
VEXA_CORE_TEST_MAIN(TestRoadbookDocument)
#include "test_roadbookdocument.moc"
