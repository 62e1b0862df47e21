/*
 * Keeps the diagram's state, paints it through TulipPainter and turns mouse, wheel and key input
 * into changes of that state. Setters replace parts of the state and ask for a repaint without
 * emitting anything. A press picks one gesture, moves edit the state in place and the release
 * reports the result by signal, so one drag gives one change signal. Icons are found through the
 * rectangles recorded by the last paint, while junctions and arrows are found by computing the
 * painter's geometry again. Deleting, resetting arrows and adding a dropped icon are only
 * requested here.
 */
#include "sheet/vectorcanvas.h"

#include "sheet/iconimagecache.h"

#include <QContextMenuEvent>
#include <QDropEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMap>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include "common/catalogue.h"
#include "sheet/iconmime.h"

#include <algorithm>
#include <cmath>

namespace vexa {

VectorCanvas::VectorCanvas(QWidget *parent) : QWidget(parent)
{
    // The sheet's press filter leaves presses on widgets of this name to the canvas.
    setObjectName(QStringLiteral("VectorCanvas"));
    setStyleSheet(QStringLiteral("background: transparent;"));
    setCursor(Qt::PointingHandCursor);
    // Clicks and Tab both give the canvas the focus, without which keyPressEvent() would not be
    // reached.
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    setAcceptDrops(true);
}

void VectorCanvas::set_bearings(std::optional<double> b_in, std::optional<double> b_out,
                                const std::optional<RoadStyle> &style_in,
                                const std::optional<RoadStyle> &style_out)
{
    m_state.b_in = b_in;
    m_state.b_out = b_out;
    // A missing style keeps the one already set, whereas a missing bearing above clears its value.
    if (style_in) m_state.style_in = *style_in;
    if (style_out) m_state.style_out = *style_out;
    update();
}

void VectorCanvas::set_arrows(std::optional<double> arrow_in, std::optional<double> arrow_out)
{
    m_state.arrow_in = arrow_in;
    m_state.arrow_out = arrow_out;
    update();
}

void VectorCanvas::set_selected(bool selected)
{
    m_state.is_selected = selected;
    update();
}

void VectorCanvas::set_bivio_selected(bool selected)
{
    m_state.bivio_selected = selected;
    update();
}

void VectorCanvas::set_bivi_lista(BivioForm form, const QList<Junction> &junctions)
{
    // List takes the junctions as they are, even none; Single keeps just the first, and an empty
    // Single falls through to the clearing branch. The current junction's own copy is not touched
    // here.
    if (form == BivioForm::List || (form == BivioForm::Single && !junctions.isEmpty())) {
        m_state.bivi_lista = form == BivioForm::Single ? QList<Junction>{junctions.first()} : junctions;
        // After shrinking from three junctions to two, position 2 no longer exists and is dropped.
        if (m_state.bivio_pos && *m_state.bivio_pos >= m_state.bivi_lista->size()) m_state.bivio_pos.reset();
    } else {
        m_state.bivi_lista.reset();
        m_state.bivio_pos.reset();
    }
    update();
}

// The list must be stored first, because the current junction is then copied out of it. The last
// entry becomes current; an empty or absent list leaves none.
void VectorCanvas::set_bivio(BivioForm form, const QList<Junction> &junctions)
{
    set_bivi_lista(form, junctions);
    if (m_state.bivi_lista && !m_state.bivi_lista->isEmpty())
        set_current_junction(int(m_state.bivi_lista->size()) - 1);
    else
        set_current_junction(std::nullopt);
}

// The current junction is a copy of its list entry, not a link to it, so drags must go back
// through storeCurrentJunction(). A position that is absent or out of range clears the copy and
// the position together.
void VectorCanvas::set_current_junction(std::optional<int> pos)
{
    if (pos && m_state.bivi_lista && *pos >= 0 && *pos < m_state.bivi_lista->size()) {
        m_state.bivio = m_state.bivi_lista->at(*pos);
        m_state.bivio_pos = pos;
    } else {
        m_state.bivio.reset();
        m_state.bivio_pos.reset();
    }
    update();
}

void VectorCanvas::set_icons(const QList<IconRecord> &icons)
{
    m_state.icons = icons;
    update();
}

void VectorCanvas::set_icon_selected(std::optional<int> idx)
{
    m_state.icon_selected_idx = idx;
    update();
}

void VectorCanvas::reset()
{
    m_state = TulipState();
    // Without this, a press before the next paint could still hit icons that are gone.
    m_hits.clear();
    m_backdrop = QImage();
    // A gesture under way ends silently: with every flag down, the later release emits nothing.
    _drag_mode = Drag::None;
    _icon_dragging = false;
    _icon_rotating = false;
    _icon_resizing = false;
    setMouseTracking(false);
    update();
}

// Draws the tulip alone on a transparent ground. The backdrop is left out, and no hits are passed,
// so those of the on-screen paint stay valid.
QImage VectorCanvas::render_image() const
{
    QImage image(size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    TulipPainter(IconImageCache::shared()).paint(p, QSizeF(size()), m_state);
    return image;
}

// Faint enough that the organiser's own drawing reads clearly over it.
constexpr double BACKDROP_OPACITY = 0.3;

void VectorCanvas::set_backdrop(const QImage &image)
{
    if (image.isNull() && m_backdrop.isNull()) return;
    m_backdrop = image;
    update();
}

void VectorCanvas::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (!m_backdrop.isNull()) {
        // Opacity applies to everything drawn after it, so it must be back at 1.0 before the tulip
        // is painted.
        p.setOpacity(BACKDROP_OPACITY);
        p.drawImage(QRectF(QPointF(0, 0), QSizeF(size())), m_backdrop);
        p.setOpacity(1.0);
    }
    // Passing m_hits ties what can be pressed to what was last shown.
    TulipPainter(IconImageCache::shared()).paint(p, QSizeF(size()), m_state, &m_hits);
}

} // namespace vexa

namespace vexa {

namespace {

constexpr double kRadToDeg = 57.29577951308232;

double squared(const QPointF &a, const QPointF &b)
{
    const QPointF d = a - b;
    return d.x() * d.x() + d.y() * d.y();
}

bool usable(const Junction &j)
{
    return std::isfinite(j.pivot.x()) && std::isfinite(j.pivot.y()) && std::isfinite(j.punta.x()) &&
           std::isfinite(j.punta.y());
}

} // namespace

// Writes the edited copy back to its place in the list. The painter draws from the list when there
// is one, so without this a dragged branch would stay put on screen.
void VectorCanvas::storeCurrentJunction()
{
    if (m_state.bivio && m_state.bivi_lista && m_state.bivio_pos && *m_state.bivio_pos >= 0 &&
        *m_state.bivio_pos < m_state.bivi_lista->size())
        (*m_state.bivi_lista)[*m_state.bivio_pos] = *m_state.bivio;
}

// Gives an icon without a stored position the corner where it was last painted, so that an edit
// starts from where it is seen. With centre() at (100, 100), a corner at (8, 8) becomes (-92,
// -92). An icon with no rectangle yet gets the widget's own corner. The index must be valid for
// the icon list.
void VectorCanvas::ensureIconPos(int idx)
{
    IconRecord &icon = m_state.icons[idx];
    if (icon.pos) return;
    const QPoint corner = idx < m_hits.icon_rects.size() ? m_hits.icon_rects[idx].topLeft() : QPoint();
    icon.pos = QPointF(corner) - centre();
}

// The selected icon's handles are tried before any icon body, since they sit on its corners and
// the body would otherwise take the press. Indices are checked against both the icons and the hit
// lists, because the icons may have changed since the last paint.
bool VectorCanvas::pressIcon(const QPointF &p)
{
    if (m_hits.icon_rects.isEmpty()) return false;
    const QPoint px = p.toPoint();
    const std::optional<int> sel = m_state.icon_selected_idx;
    if (sel && *sel >= 0 && *sel < m_state.icons.size() && *sel < m_hits.icon_size_handles.size() &&
        m_hits.icon_size_handles[*sel].contains(px)) {
        ensureIconPos(*sel);
        const IconRecord &icon = m_state.icons[*sel];
        const QPointF anchor = *icon.pos + centre();
        // Resizing compares distances from the anchor: size 28 grabbed at 40 px and pulled to 60
        // px becomes 42. The floor of 4 keeps the later division away from zero and a grab close
        // to the anchor from exploding the size.
        _icon_resize_start_dist = std::max(4.0, std::hypot(p.x() - anchor.x(), p.y() - anchor.y()));
        _icon_resize_start_size = icon.size > 0 ? icon.size : ICON_SIZE_DEFAULT;
        _icon_resizing = true;
        setMouseTracking(true);
        update();
        return true;
    }
    if (sel && *sel >= 0 && *sel < m_state.icons.size() && *sel < m_hits.icon_handles.size() &&
        m_hits.icon_handles[*sel].contains(px)) {
        ensureIconPos(*sel);
        const IconRecord &icon = m_state.icons[*sel];
        // The pivot is the icon's anchor, the same point the painter turns it about.
        _icon_rot_pivot_w = *icon.pos + centre();
        _icon_rot_start_icon_angle = icon.angle;
        // With y pointing down, atan2 grows clockwise, as the painter's rotation does, so angle
        // differences can be added directly.
        _icon_rot_start_mouse_angle =
            std::atan2(p.y() - _icon_rot_pivot_w.y(), p.x() - _icon_rot_pivot_w.x()) * kRadToDeg;
        _icon_rotating = true;
        setMouseTracking(true);
        update();
        return true;
    }
    // Runs backwards because later icons are painted on top, so the one in view wins where they
    // overlap.
    for (int i = std::min(int(m_hits.icon_rects.size()), int(m_state.icons.size())) - 1; i >= 0; --i) {
        if (!m_hits.icon_rects[i].contains(px)) continue;
        m_state.icon_selected_idx = i;
        ensureIconPos(i);
        // Remembers where inside the icon the press fell, so the icon does not jump to the pointer
        // on the first move.
        _icon_drag_offset_w = p - (*m_state.icons[i].pos + centre());
        _icon_dragging = true;
        update();
        Q_EMIT on_icon_clicked();
        setMouseTracking(true);
        return true;
    }
    return false;
}

// Starts a drag of the current junction, selected or not; an unselected one is reported as clicked
// first. The move handle is tried before the tip because their circles overlap on short branches:
// at length 20 the handle is only 14 px back, with radii of 9 and 14.
bool VectorCanvas::pressJunction(const QPointF &frame)
{
    if (!m_state.bivio || !usable(*m_state.bivio)) return false;
    const Junction &j = *m_state.bivio;
    const QPointF delta = j.punta - j.pivot;
    const double len = std::hypot(delta.x(), delta.y());
    if (len > 1e-6) {
        const QPointF handle = j.punta - TulipPainter::move_handle_offset(len) * (delta / len);
        // Squared distances are compared with squared radii: 81 is 9 px here, and 196 below is 14
        // px.
        if (squared(frame, handle) <= 81.0) {
            if (!m_state.bivio_selected) Q_EMIT on_bivio_clicked();
            _drag_mode = Drag::Translate;
            _drag_handle_offset = frame - handle;
            _handle_start = handle;
            _seg_start_pv = j.pivot;
            _seg_start_pt = j.punta;
            setMouseTracking(true);
            return true;
        }
    }
    if (squared(frame, j.punta) <= 196.0) {
        if (!m_state.bivio_selected) Q_EMIT on_bivio_clicked();
        // Turning keeps the length held at the press; a branch of no length counts as 1.
        _bivio_len = len > 0.0 ? len : 1.0;
        _drag_mode = Drag::Rotate;
        setMouseTracking(true);
        return true;
    }
    return false;
}

namespace {

// Canvas-frame angle of a point, degrees clockwise from straight up; Shift snaps to 5°.
double angleOf(const QPointF &frame, Qt::KeyboardModifiers mods)
{
    // The inverse of TulipPainter::along(): (10, 0) gives 90 and (0, 10) gives 180.
    double deg = std::atan2(frame.x(), -frame.y()) * kRadToDeg;
    // Snapping comes before wrapping: -3 snaps to -5 and then becomes 355, while -2 snaps to 0.
    if (mods & Qt::ShiftModifier) deg = 5.0 * std::round(deg / 5.0);
    deg = std::fmod(deg, 360.0);
    // fmod keeps the sign, so negative angles are lifted to bring the result into 0 up to, but not
    // including, 360.
    return deg < 0.0 ? deg + 360.0 : deg;
}

} // namespace

bool VectorCanvas::pressArrow(const QPointF &frame)
{
    const std::optional<double> out = TulipPainter::out_angle(m_state);
    // Without a drawn OUT road, neither arrow can be turned, not even the IN one.
    if (!out) return false;
    const double len = TulipPainter::vector_length(width(), height());
    // The OUT tip first: at a straight note both ends are apart anyway.
    Drag mode = Drag::None;
    if (squared(frame, TulipPainter::along(*out, len)) <= 144.0)
        mode = Drag::ArrowOut;
    else if (squared(frame, TulipPainter::along(TulipPainter::in_angle(m_state), len)) <= 144.0)
        mode = Drag::ArrowIn;
    if (mode == Drag::None) return false;
    _drag_mode = mode;
    // Kept so that the release can tell a real turn from a plain click.
    _arrow_start_in = m_state.arrow_in;
    _arrow_start_out = m_state.arrow_out;
    setMouseTracking(true);
    return true;
}

// Returns true only when the stored size really changed, which the wheel uses to decide whether to
// emit; a drag ignores the result and emits on release. At 84, a further increase is clamped to 84
// and returns false. A stored 0 differs from any clamped size, so it is replaced.
bool VectorCanvas::resizeSelectedIcon(int size)
{
    const std::optional<int> sel = m_state.icon_selected_idx;
    if (!sel || *sel < 0 || *sel >= m_state.icons.size()) return false;
    IconRecord &icon = m_state.icons[*sel];
    const int clamped = std::clamp(size, ICON_SIZE_MIN, ICON_SIZE_MAX);
    if (clamped == icon.size) return false;
    ensureIconPos(*sel);
    icon.size = clamped;
    update();
    return true;
}

// Looks for the branch nearest the press and makes it current. A branch counts along its outer
// half and a fifth beyond its tip, within 12 px of the line, or anywhere within 14 px of the tip.
// For a branch from (0, 0) to (0, -50), a press at (5, -40) has t = 0.8 and distance 5 and hits;
// one at (5, -20) has t = 0.4, is 30 px from the tip and misses.
void VectorCanvas::pickBranch(const QPointF &frame)
{
    struct Candidate
    {
        Junction j;
        std::optional<int> pos;
    };
    QList<Candidate> candidates;
    if (m_state.bivi_lista) {
        // Later junctions are painted on top, so they go first; the strict comparison below then
        // lets them win a tie.
        for (int i = int(m_state.bivi_lista->size()) - 1; i >= 0; --i)
            candidates.append({m_state.bivi_lista->at(i), i});
    } else if (m_state.bivio) {
        candidates.append({*m_state.bivio, m_state.bivio_pos});
    }
    std::optional<double> best;
    std::optional<int> bestPos;
    bool found = false;
    for (const Candidate &c : candidates) {
        if (!usable(c.j)) continue;
        const QPointF d = c.j.punta - c.j.pivot;
        const double len2 = d.x() * d.x() + d.y() * d.y();
        if (len2 <= 1e-6) continue;
        const QPointF rel = frame - c.j.pivot;
        const double t = (rel.x() * d.x() + rel.y() * d.y()) / len2;
        // t is 0 at the pivot and 1 at the tip. It is clamped only for the nearest point; the test
        // below needs the raw value to recognise presses beyond the tip.
        const QPointF nearest = c.j.pivot + std::clamp(t, 0.0, 1.0) * d;
        const double toLine = std::sqrt(squared(frame, nearest));
        const double toTip = std::sqrt(squared(frame, c.j.punta));
        std::optional<double> dist;
        if (t >= 0.5 && t <= 1.2 && toLine <= 12.0)
            dist = toLine;
        else if (toTip <= 14.0)
            dist = toTip;
        if (dist && (!best || *dist < *best)) {
            best = dist;
            bestPos = c.pos;
            found = true;
        }
    }
    // Both selections are dropped before the signal goes out, so a receiver finds nothing
    // selected.
    if (!found) {
        m_state.bivio_selected = false;
        m_state.icon_selected_idx.reset();
        update();
        Q_EMIT on_blank_clicked();
        return;
    }
    // A lone junction outside any list is already the current one, and passing its position on
    // would clear it.
    if (m_state.bivi_lista) set_current_junction(bestPos);
    Q_EMIT on_bivio_clicked();
}

void VectorCanvas::mousePressEvent(QMouseEvent *event)
{
    setFocus(Qt::MouseFocusReason);
    // Accepted for every button, so the press does not travel on to the parent.
    event->accept();
    const QPointF p = event->position();
    const QPointF frame = p - centre();
    if (event->button() != Qt::LeftButton) return;
    // Tries what is painted on top first: icons, then junction, then arrows. The first that takes
    // the press ends the search.
    if (pressIcon(p) || pressJunction(frame) || pressArrow(frame)) return;
    // Within 12 px of the centre, the press counts as blank and as a click on the diagram; a miss
    // in pickBranch() sends just the blank signal.
    if (frame.x() * frame.x() + frame.y() * frame.y() <= 144.0) {
        m_state.bivio_selected = false;
        m_state.icon_selected_idx.reset();
        update();
        Q_EMIT on_blank_clicked();
        Q_EMIT on_clicked();
        return;
    }
    // Presses up to 14 px from the tip have already started a drag, so this catches the pivot and
    // the ring from 14 to 16 px around the tip. They select without dragging.
    if (m_state.bivio && usable(*m_state.bivio) &&
        (squared(frame, m_state.bivio->pivot) <= 256.0 || squared(frame, m_state.bivio->punta) <= 256.0)) {
        Q_EMIT on_bivio_clicked();
        return;
    }
    pickBranch(frame);
}

void VectorCanvas::mouseMoveEvent(QMouseEvent *event)
{
    // Tracking is on during a gesture, but moves with no button held must not edit anything.
    if (event->buttons() == Qt::NoButton) return;
    const QPointF p = event->position();
    const QPointF frame = p - centre();
    const std::optional<int> sel = m_state.icon_selected_idx;
    const bool iconOk = sel && *sel >= 0 && *sel < m_state.icons.size();
    if (_icon_resizing && iconOk) {
        const IconRecord &icon = m_state.icons[*sel];
        // pressIcon() filled in the position before it started the gesture, so it can be read
        // here.
        const QPointF anchor = *icon.pos + centre();
        const double dist = std::hypot(p.x() - anchor.x(), p.y() - anchor.y());
        resizeSelectedIcon(int(std::lround(_icon_resize_start_size * dist / _icon_resize_start_dist)));
    } else if (_drag_mode == Drag::ArrowOut || _drag_mode == Drag::ArrowIn) {
        // Closer than 4 px to the centre, a tiny move would swing the angle wildly, so the arrow
        // keeps its last direction.
        if (frame.x() * frame.x() + frame.y() * frame.y() >= 16.0) {
            (_drag_mode == Drag::ArrowOut ? m_state.arrow_out : m_state.arrow_in) =
                angleOf(frame, event->modifiers());
            update();
        }
    } else if (_icon_rotating && iconOk) {
        const double now =
            std::atan2(p.y() - _icon_rot_pivot_w.y(), p.x() - _icon_rot_pivot_w.x()) * kRadToDeg;
        // The angle is not wrapped. When the pointer crosses from 179° to -179° the difference is
        // -358 instead of 2, which draws the same.
        m_state.icons[*sel].angle = _icon_rot_start_icon_angle + (now - _icon_rot_start_mouse_angle);
        update();
    } else if (_icon_dragging && iconOk) {
        m_state.icons[*sel].pos = p - _icon_drag_offset_w - centre();
        update();
    } else if (_drag_mode == Drag::Rotate && m_state.bivio) {
        const QPointF v = frame - m_state.bivio->pivot;
        const double len = std::hypot(v.x(), v.y());
        if (len > 0.001) {
            // Only the direction follows the pointer. With the pivot at (0, 0) and length 50, a
            // pointer at (6, -8) puts the tip at (30, -40).
            m_state.bivio->punta = m_state.bivio->pivot + v / len * _bivio_len;
            storeCurrentJunction();
            update();
        }
    } else if (_drag_mode == Drag::Translate && m_state.bivio) {
        // Measured from the press, not from the previous move, so rounding does not build up and
        // both ends shift alike.
        const QPointF shift = (frame - _drag_handle_offset) - _handle_start;
        m_state.bivio->pivot = _seg_start_pv + shift;
        m_state.bivio->punta = _seg_start_pt + shift;
        storeCurrentJunction();
        update();
    }
}

void VectorCanvas::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    if (_drag_mode == Drag::ArrowOut || _drag_mode == Drag::ArrowIn) {
        // The mode is cleared before the signal, so a receiver finds no gesture in progress. The
        // icon branches below do the same with their flags.
        _drag_mode = Drag::None;
        setMouseTracking(false);
        // Arrows report only a real change, while an icon or junction gesture emits even if
        // nothing moved.
        if (m_state.arrow_in != _arrow_start_in || m_state.arrow_out != _arrow_start_out)
            Q_EMIT on_arrows_changed(m_state.arrow_in, m_state.arrow_out);
    } else if (_icon_resizing) {
        _icon_resizing = false;
        setMouseTracking(false);
        Q_EMIT on_icon_changed(m_state.icons);
    } else if (_icon_rotating) {
        _icon_rotating = false;
        setMouseTracking(false);
        Q_EMIT on_icon_changed(m_state.icons);
    } else if (_icon_dragging) {
        _icon_dragging = false;
        setMouseTracking(false);
        Q_EMIT on_icon_changed(m_state.icons);
    } else if (_drag_mode != Drag::None) {
        _drag_mode = Drag::None;
        setMouseTracking(false);
        // The current junction may have been cleared while the button was down.
        if (m_state.bivio) Q_EMIT on_bivio_changed(*m_state.bivio);
    }
}

void VectorCanvas::keyPressEvent(QKeyEvent *event)
{
    const std::optional<int> sel = m_state.icon_selected_idx;
    const bool iconOk = sel && *sel >= 0 && *sel < m_state.icons.size();
    const int key = event->key();
    // H is consumed even when no icon is selected, so it does not reach the parent.
    if (key == Qt::Key_H) {
        event->accept();
        if (iconOk) {
            m_state.icons[*sel].flipX = !m_state.icons[*sel].flipX;
            update();
            Q_EMIT on_icon_changed(m_state.icons);
        }
        return;
    }
    // With nothing selected, the key falls through to the base class, which leaves it for the
    // parent.
    if ((key == Qt::Key_Delete || key == Qt::Key_Backspace) && (iconOk || m_state.bivio_selected)) {
        event->accept();
        Q_EMIT on_delete_requested();
        return;
    }
    static const QMap<int, QPointF> steps{{Qt::Key_Left, {-1, 0}},
                                          {Qt::Key_Right, {1, 0}},
                                          {Qt::Key_Up, {0, -1}},
                                          {Qt::Key_Down, {0, 1}}};
    if (iconOk && steps.contains(key)) {
        event->accept();
        // The step is added to the stored position, so an icon still at its default place needs
        // one first.
        ensureIconPos(*sel);
        const double by = event->modifiers() & Qt::ShiftModifier ? 10.0 : 1.0;
        m_state.icons[*sel].pos = *m_state.icons[*sel].pos + by * steps.value(key);
        update();
        Q_EMIT on_icon_changed(m_state.icons);
        return;
    }
    QWidget::keyPressEvent(event);
}

// Accepting a shortcut override makes Qt send the key to this widget as an ordinary press instead
// of firing a matching shortcut. The conditions mirror those in keyPressEvent(), so the window's
// shortcuts keep working when there is nothing here to delete or move.
bool VectorCanvas::event(QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        const std::optional<int> sel = m_state.icon_selected_idx;
        const bool iconOk = sel && *sel >= 0 && *sel < m_state.icons.size();
        const bool del = key == Qt::Key_Delete || key == Qt::Key_Backspace;
        const bool arrow =
            key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
        if ((del && (iconOk || m_state.bivio_selected)) || (arrow && iconOk)) {
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

void VectorCanvas::wheelEvent(QWheelEvent *event)
{
    const std::optional<int> sel = m_state.icon_selected_idx;
    const QPoint px = event->position().toPoint();
    const bool over = sel && *sel >= 0 && *sel < m_state.icons.size() &&
                      *sel < m_hits.icon_rects.size() && m_hits.icon_rects[*sel].contains(px);
    // One notch is 120 units. Division cuts toward zero, so a fine step of 60 gives 0 and is
    // passed on.
    const int notches = event->angleDelta().y() / 120;
    if (!over || notches == 0) {
        event->ignore(); // the sheet scrolls
        return;
    }
    event->accept();
    const int size = m_state.icons[*sel].size > 0 ? m_state.icons[*sel].size : ICON_SIZE_DEFAULT;
    // Two units a notch: 28 becomes 30. At a limit the event is still consumed, but no change is
    // reported.
    if (resizeSelectedIcon(size + 2 * notches)) Q_EMIT on_icon_changed(m_state.icons);
}

void VectorCanvas::contextMenuEvent(QContextMenuEvent *event)
{
    event->accept();
    // Popped up, not run: nothing waits on the menu.
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("tulip-menu"));
    // The menu is a child of the canvas, so without this each right click would leave one behind
    // until the canvas is deleted.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction *reset = menu->addAction(t(QStringLiteral("tulip.reset_arrows")));
    // Can be chosen only when at least one arrow was turned by hand; the state itself is left to
    // the signal's receiver.
    reset->setEnabled(m_state.arrow_in || m_state.arrow_out);
    connect(reset, &QAction::triggered, this, &VectorCanvas::on_reset_arrows_requested);
    menu->popup(event->globalPos());
}

void VectorCanvas::dragEnterEvent(QDragEnterEvent *event)
{
    // A drag not accepted on entry brings no move or drop events, so other kinds of data are
    // turned away here.
    if (event->mimeData()->hasFormat(ICON_TILE_MIME)) event->acceptProposedAction();
}

void VectorCanvas::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->mimeData()->hasFormat(ICON_TILE_MIME)) event->acceptProposedAction();
}

void VectorCanvas::dropEvent(QDropEvent *event)
{
    const std::optional<IconTile> tile = read_icon_tile(event->mimeData());
    // Data in which no tile can be read leaves the drop unaccepted.
    if (!tile) return;
    event->acceptProposedAction();
    // The position is sent relative to the centre, the frame in which icon positions are kept.
    Q_EMIT on_icon_dropped(tile->file, tile->label, event->position() - centre());
}

} // namespace vexa
