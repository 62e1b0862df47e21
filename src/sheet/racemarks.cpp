/*
 * Draws a note row's race data with two plain painted widgets. RaceKmBox holds the layout its
 * owner fills with the total km and the mark, and paints only the red line or frame of the level.
 * RaceTagStrip keeps a list of tags and places them afresh at each paint, so a resize needs no
 * other work. In both, a setter compares, stores and calls update(), and an unchanged value costs
 * no repaint.
 */
#include "sheet/racemarks.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>

namespace vexa {

namespace {

const QColor kDangerRed(0xd5, 0x00, 0x00);

QFont tagFont()
{
    QFont f;
    f.setPointSize(8);
    f.setWeight(QFont::Bold);
    f.setHintingPreference(QFont::PreferFullHinting);
    return f;
}

constexpr int kTagH = 16;
constexpr int kTagGap = 3;
constexpr int kTagPad = 4;

} // namespace

QString race_danger_text(int level)
{
    return level > 0 ? QString(level, QLatin1Char('!')) : QString();
}

RaceKmBox::RaceKmBox(QWidget *parent) : QWidget(parent)
{
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 0, 0, 2); // room for the underline
    m_row->setSpacing(2);
}

void RaceKmBox::set_level(int level)
{
    if (m_level == level) return;
    m_level = level;
    update();
}

void RaceKmBox::paintEvent(QPaintEvent *)
{
    if (m_level < 2) return;
    QPainter p(this);
    p.setPen(QPen(kDangerRed, 2));
    if (m_level == 2)
        p.drawLine(QPointF(1, height() - 1), QPointF(width() - 1, height() - 1));
    else
        p.drawRect(QRectF(1, 1, width() - 2, height() - 2));
}

RaceTagStrip::RaceTagStrip(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents); // presses reach column A
}

void RaceTagStrip::set_tags(const QList<RaceTag> &tags)
{
    // Only the text and the ground colour are compared, the two fields the painting and the
    // tooltip use.
    bool same = tags.size() == m_tags.size();
    for (int i = 0; same && i < tags.size(); ++i)
        same = tags[i].text == m_tags[i].text && tags[i].ground == m_tags[i].ground;
    if (same) return;
    m_tags = tags;
    setToolTip(texts().join(QLatin1Char(' ')));
    update();
}

QStringList RaceTagStrip::texts() const
{
    QStringList out;
    for (const RaceTag &t : m_tags)
        out.append(t.text);
    return out;
}

void RaceTagStrip::paintEvent(QPaintEvent *)
{
    if (m_tags.isEmpty()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFont f = tagFont();
    p.setFont(f);
    const QFontMetrics m(f);
    // Rows start at y = 2 and step by 19, so a strip 40 px high takes rows at 2 and 21; one at 40
    // would end at 56 and is dropped.
    int x = 0, y = 2;
    for (const RaceTag &t : m_tags) {
        const int w = m.horizontalAdvance(t.text) + 2 * kTagPad;
        // The x > 0 test lets a tag wider than the strip stay on its row instead of leaving an
        // empty one above it.
        if (x > 0 && x + w > width()) {
            x = 0;
            y += kTagH + kTagGap;
        }
        if (y + kTagH > height()) break; // no room left: the tooltip lists them all
        const QRectF box(x + 0.5, y + 0.5, w - 1, kTagH - 1);
        p.setPen(QPen(QColor(0x44, 0x44, 0x44), 1));
        p.setBrush(t.ground);
        p.drawRoundedRect(box, 3, 3);
        p.setPen(Qt::black);
        p.drawText(box, Qt::AlignCenter, t.text);
        x += w + kTagGap;
    }
}

} // namespace vexa
