// Sheet: the current note that follows the map's selection, and the OUT vector and junction
// selections the command bar acts on.
#include "sheet/sheet.h"

#include "map/mappage.h"
#include "sheet/vectorcanvas.h"

#include <QLayout>
#include <QScrollArea>
#include <QCoreApplication>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

namespace vexa {

namespace {

QString numberOrNone(const std::optional<int> &n)
{
    return n ? QString::number(*n) : QStringLiteral("None");
}

// Eases the map to track point i and makes it the page's selected point. Page errors are
// dropped: the next highlight step finds whatever the page then holds. A source's data comes
// from the page's own record of it when the page keeps one, else from the map library's
// field (older libraries keep the value there, newer ones wrap it as {geojson}).
QString selectPointScript(int i)
{
    return QStringLiteral(
               "(()=>{try{const i=%1;"
               "const dataOf=(n)=>{if(typeof window.sourceData==='function')return window.sourceData(n);"
               "const s=map.getSource(n);const d=s&&s._data;"
               "return d&&d.geojson!==undefined?d.geojson:d;};"
               "const line=dataOf('track-line');"
               "const f=line&&line.type==='FeatureCollection'?line.features[0]:line;"
               "const c=f&&f.geometry&&f.geometry.coordinates;"
               "if(c&&c.length>i){map.easeTo({center:c[i],duration:400,essential:true});}"
               "const pts=dataOf('track-points');"
               "const feats=pts&&pts.features;"
               "const sel=map.getSource('selected-point');"
               "if(feats&&feats.length>i&&sel){sel.setData({type:'FeatureCollection',features:[feats[i]]});}"
               "}catch(e){}})()")
        .arg(i);
}

} // namespace

void Sheet::on_click_column_A(int num)
{
    const std::optional<int> idx = track_index(num);
    if (!idx || !m_page || *idx < 0) return;
    // The row is highlighted by the next highlight step, once the page's selection has moved.
    m_page->run(selectPointScript(*idx));
}

void Sheet::highlight_note_by_selected_point()
{
    if (m_moveModeActive && m_moveModeActive()) return;
    if (!m_page) return;
    QPointer<Sheet> self(this);
    m_page->selectedIndex([self](std::optional<int> selected) {
        if (!self || !selected) return;
        std::optional<int> found;
        for (auto it = self->_note_idx_by_num.constBegin(); it != self->_note_idx_by_num.constEnd(); ++it) {
            if (it.value() == *selected) {
                found = it.key();
                break;
            }
        }
        if (!found) return; // a plain track point: the previous highlight stays
        const bool already = self->_current_note_num == found;
        self->_current_note_num = found;
        if (!already) self->_ensure_note_visible(*found, true);
    });
}

void Sheet::_ensure_note_visible(int num, bool highlight)
{
    NoteRow *r = row(num);
    if (!m_noteScroll || !r) return;
    if (highlight) {
        for (NoteRow *other : std::as_const(_note_widgets_by_num))
            other->set_selected(false);
        r->set_selected(true);
    }
    // Deferred one turn so that the layout has placed the row.
    QPointer<NoteRow> target(r);
    QPointer<QScrollArea> scroll(m_noteScroll);
    QTimer::singleShot(0, this, [target, scroll] {
        if (!target || !scroll) return;
        QScrollBar *bar = scroll->verticalScrollBar();
        QWidget *content = scroll->widget();
        if (content && content->isAncestorOf(target)) {
            // Let pending layout requests resize the content first: laid out in its old, smaller
            // size, fixed-height rows overlap and the row's position comes out short.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            if (content->layout()) content->layout()->activate();
            const int y = target->mapTo(content, QPoint(0, 0)).y();
            const int wanted = int(y + target->height() / 2.0 - scroll->viewport()->height() / 2.0);
            bar->setValue(std::clamp(wanted, 0, std::max(0, bar->maximum())));
        } else {
            bar->setValue(std::max(0, target->y() - 12));
        }
    });
}

void Sheet::_clear_note_selection()
{
    for (NoteRow *r : std::as_const(_note_widgets_by_num))
        r->set_selected(false);
}

void Sheet::on_click_vector_out(int num)
{
    if (_selected_vector_num) {
        if (VectorCanvas *c = canvas(*_selected_vector_num)) c->set_selected(false);
    }
    for (NoteRow *r : std::as_const(_note_widgets_by_num))
        r->canvasB->set_bivio_selected(false);
    _selected_bivio.reset();
    _selected_vector_num = num;
    if (VectorCanvas *c = canvas(num)) c->set_selected(true);
    Q_EMIT statusMessage(QStringLiteral("OUT su nota=%1  (bivio deselezionato)").arg(num), 0);
}

void Sheet::on_click_bivio(int num)
{
    if (_selected_bivio) {
        if (VectorCanvas *c = canvas(*_selected_bivio)) c->set_bivio_selected(false);
    }
    _selected_bivio = num;
    if (VectorCanvas *c = canvas(num)) c->set_bivio_selected(true);
    Q_EMIT statusMessage(QStringLiteral("Bivio selezionato su nota %1").arg(num), 1200);
}

void Sheet::on_blank_canvas_click()
{
    clear_bivio_selection();
    clear_vector_selection();
    Q_EMIT statusMessage(QStringLiteral("nota=%1  out=%2  bivio=%3")
                             .arg(numberOrNone(_current_note_num), numberOrNone(_selected_vector_num),
                                  numberOrNone(_selected_bivio)),
                         0);
}

void Sheet::clear_vector_selection()
{
    if (!_selected_vector_num) return;
    if (VectorCanvas *c = canvas(*_selected_vector_num)) c->set_selected(false);
    _selected_vector_num.reset();
}

void Sheet::clear_bivio_selection()
{
    if (!_selected_bivio) return;
    if (VectorCanvas *c = canvas(*_selected_bivio)) c->set_bivio_selected(false);
    _selected_bivio.reset();
}

void Sheet::handle_press(QObject *receiver, QWidget *right)
{
    if (!receiver || !right) return;
    bool inside = false;
    for (QObject *o = receiver; o; o = o->parent()) {
        if (qobject_cast<QToolButton *>(o)) return; // a command keeps the selection it acts on
        if (o == right) inside = true;
    }
    if (!inside || receiver->objectName() == QLatin1String("VectorCanvas")) return;
    clear_vector_selection();
    clear_bivio_selection();
}

} // namespace vexa
