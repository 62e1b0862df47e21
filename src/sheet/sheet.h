#pragma once

#include "sheet/noterow.h"
#include "sheet/roadtypes.h"
#include "track/trackmath.h"
#include "track/trackpoint.h"

#include <QList>
#include <QMap>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QScrollArea;
class QTextEdit;
class QVBoxLayout;
class QWidget;

namespace vexa {

class MapPage;
class VectorCanvas;

// The roadbook sheet: one NoteRow per note of the track, in track order, inside the window's
// note list, and the selections the command bar acts on. The rows show the track's records and
// write back through the named operations below; every edit emits modified().
class Sheet : public QObject
{
    Q_OBJECT
public:
    // note_root is the scroll area's content widget and note_v its layout; the sheet owns
    // only the rows it puts there.
    Sheet(Track &track, QWidget *note_root, QVBoxLayout *note_v, QScrollArea *note_scroll,
          QObject *parent = nullptr);
    // A sheet whose note list is given later (the window builds its widgets after its fields).
    explicit Sheet(Track &track, QObject *parent = nullptr);
    void attach(QWidget *note_root, QVBoxLayout *note_v, QScrollArea *note_scroll);
    bool attached() const;
    ~Sheet() override;

    // The map page the selection follows; null: no page (the highlight step does nothing).
    void set_map_page(MapPage *page) { m_page = page; }
    // New fonts or sizes take effect at the next rebuild, with rows built afresh.
    void set_fonts(const NoteFonts &fonts)
    {
        m_fonts = fonts;
        m_rows.clear();
        dropSpares();
    }
    void set_sizes(const NoteSizes &sizes)
    {
        m_sizes = sizes;
        m_rows.clear();
        dropSpares();
    }
    const NoteFonts &fonts() const { return m_fonts; }
    // Builds up to `count` spare rows ahead of need, a few per event-loop turn, so the first
    // large sheet after start-up only fills rows instead of creating them. A rebuild takes
    // spares before it creates rows; what it shows is the same either way.
    void warm_up(int count);
    int spare_rows() const { return int(m_spare.size()); }
    // While it answers true (a point is being moved on the map) the highlight step is idle.
    void set_move_mode_probe(std::function<bool()> probe) { m_moveModeActive = std::move(probe); }
    // The road type last applied through the command bar; stored numbers that are no road
    // type are drawn with it.
    void set_current_pen_style(const RoadStyle &style) { m_penStyle = style; }
    const RoadStyle &current_pen_style() const { return m_penStyle; }

    // Rebuild and refresh
    void rebuild_notes_from_db();
    // Rows for the notes [first, first + count) of the sheet only, as the whole sheet shows
    // them (distances from the whole track): a printer goes through a long roadbook a stretch
    // at a time with a bounded number of rows. A count below 0 shows every note again.
    void set_row_range(int first, int count);
    void _refresh_notes(std::optional<int> idx = std::nullopt);
    void _refresh_rows_from_idx(int idx);
    void _propagate_in_from(int idx);

    // Selection and map sync
    void on_click_column_A(int num);
    void highlight_note_by_selected_point();
    void _ensure_note_visible(int num, bool highlight = true);
    void _clear_note_selection();
    void on_click_vector_out(int num);
    void on_click_bivio(int num);
    void on_blank_canvas_click();
    void clear_vector_selection();
    void clear_bivio_selection();
    // The press part of the window's application-wide filter: a press inside `right` (the
    // right-hand panel) clears the OUT and junction selections, except on tool buttons (the
    // commands act on the selection) and on tulip canvases (they keep their own).
    void handle_press(QObject *receiver, QWidget *right);

    // Gives the selected OUT vector road type `style` (a row of road_types()), the IN of the
    // point after it too, and carries it along the following notes.
    void apply_road_type_out(const RoadStyle &style);

    // Note edits reported by the canvases
    void on_bivio_changed(int num, const Junction &junction);
    void _save_icons_for_note(int num, const QList<IconRecord> &icons);
    // Icons from the tabs: a new record for image `file` on the note to act on (the current
    // note, else the recent one); `label` names it in the status line.
    void _place_icon(const QString &file, const QString &label);
    // A tile dropped on note `num`'s tulip: the icon centred on `frame` (canvas frame).
    void _place_icon_at(int num, const QString &file, const QString &label, const QPointF &frame);
    // The note the two above add to, or nullptr (the status line saying so) when `num` has none.
    NoteContent *_icon_note(int num);
    // The arrows of note `num` turned by hand (canvas-frame angles; absent follows the track).
    void on_arrows_changed(int num, std::optional<double> arrow_in, std::optional<double> arrow_out);
    // Back to the track's bearings: note `num`, else the note to act on.
    void reset_arrows(std::optional<int> num = std::nullopt);
    // Placed icons whose image was renamed follow it; returns the records changed.
    int follow_renamed_icon(const QString &oldFile, const QString &newFile);

    // Command bar edits of the selected icon, junction branch, OUT vector or note. Each one
    // changes the note's record and its row and emits modified() once; the outcome is told
    // through statusMessage (timed) or actionStatus.
    // The note the commands act on: the current note, else the recent one.
    std::optional<int> note_to_act_on() const;
    void flip_selected_icon();
    // Deletes the selected icon, else the selected junction branch; false when neither is
    // selected (nothing was said).
    bool delete_selected();
    // Road type 1..4 on the selected junction branch, else on the selected OUT vector.
    void road_type_command(int type);
    void add_junction();
    void toggle_cap();
    void edit_text_command();

    // Note text
    void _start_edit_text(int num);
    void _commit_note_text(int num);
    void _fit_two_lines(QTextEdit *editor);

    NoteRow *row(int num) const { return _note_widgets_by_num.value(num, nullptr); }
    VectorCanvas *canvas(int num) const;
    std::optional<int> track_index(int num) const;

    // Makes `num` the recent note (the number it has now); the sheet then keeps the mark on
    // that note when notes are renumbered, and drops it when the note is gone.
    void set_recent_note(std::optional<int> num);

    // Selection numbers; they survive rebuilds, the rows' marks do not.
    std::optional<int> _current_note_num;
    std::optional<int> _recent_note_num;
    std::optional<int> _selected_vector_num;
    std::optional<int> _selected_bivio;
    // Registries, refilled in note order at every rebuild.
    QMap<int, NoteRow *> _note_widgets_by_num;
    QMap<int, int> _note_idx_by_num;

Q_SIGNALS:
    // A status line text; timeoutMs 0 keeps it until replaced.
    void statusMessage(const QString &text, int timeoutMs);
    // A note or the track was edited (the window sets its modified flag).
    void modified();
    // A right click on a note's row: its race menu at that screen position.
    void race_menu_requested(int num, const QPoint &globalPos);
    // A status text for the action form of the status line (kept until replaced).
    void actionStatus(const QString &text);

private:
    void clearRows();
    NoteRow *createRow(int num, double km_prog, double km_parz);
    // Shows note `num` (track index idx) in a new row, or in a reused one after resetting it.
    void fillRow(NoteRow *row, bool reused, int num, double km_prog, double km_parz, int idx);
    void setCanvasBearings(VectorCanvas *canvas, int idx) const;
    // Keeps _recent_note_num on the note it was given for across renumbering; clears it
    // when that note is gone. Run by the rebuild before the rows are filled.
    void followRecentNote(const QList<WaypointMetrics> &metrics);
    // Row and canvas of the first note in sheet order whose canvas passes `test`.
    int firstCanvas(const std::function<bool(const VectorCanvas &)> &test) const;
    void dropTextWatchers();
    void dropSpares();
    void warmUpStep(int remaining);

    Track &m_track;
    QPointer<QWidget> m_noteRoot;
    QPointer<QVBoxLayout> m_noteV;
    QPointer<QScrollArea> m_noteScroll;
    MapPage *m_page = nullptr;
    NoteFonts m_fonts;
    NoteSizes m_sizes;
    RoadStyle m_penStyle = road_types().first();
    std::function<bool()> m_moveModeActive;
    // The rows in sheet order; reused by the next rebuild.
    QList<QPointer<NoteRow>> m_rows;
    // Hidden, polished rows built ahead of need, outside the layout (warm_up).
    QList<QPointer<NoteRow>> m_spare;
    // False while a rebuild puts a stored caption in (no two-line fit then).
    bool m_fitting = true;
    int m_rangeFirst = 0;
    int m_rangeCount = -1; // below 0: every note
    // The note content _recent_note_num was last seen on, and that number.
    std::weak_ptr<NoteContent> m_recentContent;
    std::optional<int> m_recentSeenNum;
    // One per started edit; each detaches itself when the focus leaves its editor.
    QList<std::shared_ptr<QMetaObject::Connection>> m_textWatchers;
};

} // namespace vexa
