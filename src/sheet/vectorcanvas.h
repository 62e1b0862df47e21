#pragma once

#include "sheet/tulippainter.h"

#include <QImage>
#include <QWidget>

#include <optional>

namespace vexa {

// The tulip diagram of one note row. Holds no track data of its own: the sheet pushes bearings,
// styles, junctions and icons in (copies of the note's records; every stored change goes back
// through the notices), and the painter draws them.
class VectorCanvas : public QWidget
{
    Q_OBJECT
public:
    explicit VectorCanvas(QWidget *parent = nullptr);

    // Both bearings (absent allowed); a style given replaces the stored one, none keeps it.
    void set_bearings(std::optional<double> b_in, std::optional<double> b_out,
                      const std::optional<RoadStyle> &style_in = std::nullopt,
                      const std::optional<RoadStyle> &style_out = std::nullopt);
    // Arrows turned by hand (canvas-frame angles); absent ones follow the bearings.
    void set_arrows(std::optional<double> arrow_in, std::optional<double> arrow_out);
    void set_selected(bool selected);
    void set_bivio_selected(bool selected);
    // All junctions of the note (a single record is a one-element list, absent clears);
    // the current junction is kept.
    void set_bivi_lista(BivioForm form, const QList<Junction> &junctions);
    // As set_bivi_lista, and the last junction becomes the current one.
    void set_bivio(BivioForm form, const QList<Junction> &junctions);
    // Makes entry `pos` of the list the current junction (none when out of range).
    void set_current_junction(std::optional<int> pos);
    void set_icons(const QList<IconRecord> &icons);
    void set_icon_selected(std::optional<int> idx);
    // A picture shown faded under the diagram (an imported tulip to redraw over); null: none.
    void set_backdrop(const QImage &image);
    const QImage &backdrop() const { return m_backdrop; }
    // Back to the state of a new canvas (no bearings, default styles, nothing selected).
    void reset();

    bool is_selected() const { return m_state.is_selected; }
    bool bivio_selected() const { return m_state.bivio_selected; }
    std::optional<int> icon_selected_idx() const { return m_state.icon_selected_idx; }

    // Direct access for the editing commands; call update() after a change.
    const TulipState &state() const { return m_state; }
    TulipState &state() { return m_state; }
    // Icon hit geometry of the last paint, in widget coordinates.
    const TulipHits &hits() const { return m_hits; }

    // A picture of the diagram, as the sheet shows it, for tests and print.
    QImage render_image() const;

Q_SIGNALS:
    void on_clicked();
    void on_blank_clicked();
    void on_bivio_clicked();
    void on_bivio_changed(const vexa::Junction &junction);
    void on_icon_changed(const QList<vexa::IconRecord> &icons);
    void on_icon_clicked();
    // A drag turned the IN road or the OUT arrow (canvas-frame angles; absent follows the track).
    void on_arrows_changed(std::optional<double> arrow_in, std::optional<double> arrow_out);
    // Del with an icon or a junction branch selected here.
    void on_delete_requested();
    // An icon tile was dropped at `frame` (canvas frame).
    void on_icon_dropped(const QString &file, const QString &label, const QPointF &frame);
    // "Reset arrows to the track" from the context menu.
    void on_reset_arrows_requested();

protected:
    void paintEvent(QPaintEvent *event) override;
    // Editing with the mouse: pick, drag and turn junctions and icons; the notices report it.
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    // H mirrors the selected icon, arrows nudge it, Del removes it (or asks the sheet to
    // remove the selected junction).
    void keyPressEvent(QKeyEvent *event) override;
    // Keeps Del and the arrow keys from the window's one-key commands while an icon or a
    // junction is selected here.
    bool event(QEvent *event) override;
    // The wheel over the selected icon resizes it.
    void wheelEvent(QWheelEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    // Icon tiles dragged from the tabs.
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    QPointF centre() const { return {width() / 2.0, height() / 2.0}; }
    // Writes the current junction back into its list entry, which it stands for.
    void storeCurrentJunction();
    // An icon without `pos` gets the top-left corner of its drawn box, so it stays put.
    void ensureIconPos(int idx);
    bool pressIcon(const QPointF &p);
    bool pressJunction(const QPointF &frame);
    bool pressArrow(const QPointF &frame);
    // Resizes the selected icon to `size` (clamped); true when it changed.
    bool resizeSelectedIcon(int size);
    void pickBranch(const QPointF &frame);

    TulipState m_state;
    TulipHits m_hits;
    QImage m_backdrop;

    // Drag state.
    enum class Drag
    {
        None,
        Rotate,
        Translate,
        ArrowIn,
        ArrowOut
    };
    Drag _drag_mode = Drag::None;
    double _bivio_len = 0.0;
    QPointF _drag_handle_offset, _handle_start, _seg_start_pv, _seg_start_pt;
    bool _icon_dragging = false;
    QPointF _icon_drag_offset_w;
    bool _icon_rotating = false;
    QPointF _icon_rot_pivot_w;
    double _icon_rot_start_mouse_angle = 0.0;
    double _icon_rot_start_icon_angle = 0.0;
    bool _icon_resizing = false;
    double _icon_resize_start_dist = 1.0;
    int _icon_resize_start_size = ICON_SIZE_DEFAULT;
    std::optional<double> _arrow_start_in, _arrow_start_out;
};

} // namespace vexa
