#include "sheet/vectorcanvas.h"

#include "sheet/iconimagecache.h"

#include <QImage>
#include <QPainter>

namespace vexa {

VectorCanvas::VectorCanvas(QWidget *parent) : QWidget(parent)
{
    // The sheet's press filter leaves presses on widgets of this name to the canvas.
    setObjectName(QStringLiteral("VectorCanvas"));
    setStyleSheet(QStringLiteral("background: transparent;"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
}

void VectorCanvas::set_bearings(std::optional<double> b_in, std::optional<double> b_out,
                                const std::optional<RoadStyle> &style_in,
                                const std::optional<RoadStyle> &style_out)
{
    m_state.b_in = b_in;
    m_state.b_out = b_out;
    if (style_in)
        m_state.style_in = *style_in;
    if (style_out)
        m_state.style_out = *style_out;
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
    if (form == BivioForm::List || (form == BivioForm::Single && !junctions.isEmpty())) {
        m_state.bivi_lista = form == BivioForm::Single ? QList<Junction>{junctions.first()} : junctions;
        if (m_state.bivio_pos && *m_state.bivio_pos >= m_state.bivi_lista->size())
            m_state.bivio_pos.reset();
    } else {
        m_state.bivi_lista.reset();
        m_state.bivio_pos.reset();
    }
    update();
}

void VectorCanvas::set_bivio(BivioForm form, const QList<Junction> &junctions)
{
    set_bivi_lista(form, junctions);
    if (m_state.bivi_lista && !m_state.bivi_lista->isEmpty())
        set_current_junction(int(m_state.bivi_lista->size()) - 1);
    else
        set_current_junction(std::nullopt);
}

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
    m_hits.clear();
    update();
}

QImage VectorCanvas::render_image() const
{
    QImage image(size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    TulipPainter(IconImageCache::shared()).paint(p, QSizeF(size()), m_state);
    return image;
}

void VectorCanvas::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    TulipPainter(IconImageCache::shared()).paint(p, QSizeF(size()), m_state, &m_hits);
}

} // namespace vexa
