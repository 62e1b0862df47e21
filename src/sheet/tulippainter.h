#pragma once

#include "sheet/roadtypes.h"
#include "track/trackpoint.h"

#include <QList>
#include <QPointF>
#include <QRect>
#include <QSizeF>

#include <optional>

class QPainter;

namespace vexa {

class IconImageCache;

// Everything a tulip diagram shows. Positions are in the canvas frame: px from the centre,
// x right, y down; angles in degrees clockwise from straight up.
struct TulipState
{
    std::optional<double> b_in;  // bearing arriving at the note's point
    std::optional<double> b_out; // bearing leaving it
    RoadStyle style_in;          // default colour #dcdcdc, 2 px
    RoadStyle style_out;
    bool is_selected = false; // the sheet's selected OUT vector
    // Arrows turned by hand (canvas-frame angles of the IN tail and the OUT tip); absent:
    // the IN road comes from straight below and the OUT follows the turn of the bearings.
    std::optional<double> arrow_in;
    std::optional<double> arrow_out;

    std::optional<QList<Junction>> bivi_lista; // all junctions of the note
    std::optional<Junction> bivio;             // the current junction (drags act on it)
    // Which entry of bivi_lista the current junction is; absent when it is none of them.
    std::optional<int> bivio_pos;
    bool bivio_selected = false;
    std::optional<int> bivio_selected_idx; // kept by the window for the editing commands

    QList<IconRecord> icons;
    std::optional<int> icon_selected_idx;
};

// Written by every paint, in widget coordinates (origin top-left): one entry per icon up to
// the last one drawn; skipped icons have empty rectangles. Only the selected icon has a
// rotation-handle square.
struct TulipHits
{
    QList<QRect> icon_rects;
    QList<QRect> icon_handles;
    QList<QRect> icon_size_handles; // the corner that resizes, selected icon only
    void clear()
    {
        icon_rects.clear();
        icon_handles.clear();
        icon_size_handles.clear();
    }
};

// Icon record sizes: 28 is the size every icon had before they could be resized.
constexpr int ICON_SIZE_DEFAULT = 28;
constexpr int ICON_SIZE_MIN = ICON_SIZE_DEFAULT / 2;
constexpr int ICON_SIZE_MAX = ICON_SIZE_DEFAULT * 3;

// Paints a tulip diagram onto any painter (the canvas on screen, the row pictures on paper).
// Later items cover earlier ones: IN vector, OUT vector and arrowhead, junction branches, OUT
// selection mark, icons, centre dot.
class TulipPainter
{
public:
    explicit TulipPainter(IconImageCache &cache);

    void paint(QPainter &painter, const QSizeF &size, const TulipState &state,
               TulipHits *hits = nullptr) const;

    // Vector length L on a w × h canvas: max(22, 0.36 × min(w, h)).
    static double vector_length(double w, double h);
    // Turn from b_in to b_out in (-180, 180]; the end-point pair (180, 0) goes straight on (0).
    static double turn_angle(double b_in, double b_out);
    // Canvas-frame angles the arrows are drawn at: the IN tail and the OUT tip (absent when
    // the OUT is not drawn).
    static double in_angle(const TulipState &s);
    static std::optional<double> out_angle(const TulipState &s);
    // End of a vector of length `len` drawn at canvas angle `deg`, from the centre.
    static QPointF along(double deg, double len);
    // Distance back from the tip of a branch of length `len` to its move handle.
    static double move_handle_offset(double len);
    // Road type deciding a branch's white centre line: `rt`, else by width.
    static int branch_road_type(const Junction &j);
    // Shown size S of an icon's shorter side.
    static int icon_side(const QString &file, const QSize &natural, double w, double h);
    // Base file name of a stored path (either separator).
    static QString base_name(const QString &path);
    // Default icon anchor: 8 px in from the top-left corner.
    static QPointF default_icon_pos(double w, double h) { return {-w / 2 + 8, -h / 2 + 8}; }

private:
    void paintJunction(QPainter &p, const Junction &j, bool selectedCurrent) const;
    void paintIcons(QPainter &p, double w, double h, const TulipState &s, TulipHits *hits) const;

    IconImageCache &m_cache;
};

} // namespace vexa
