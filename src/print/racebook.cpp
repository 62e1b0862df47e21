/*
 * Lays out a roadbook as rows of fixed-size boxes, followed by a lexicon of the symbols that occur
 * in it, and writes it as a PDF. compose_race_pdf goes through the boxes twice: lexiconOf collects
 * the symbols first, planOf then fixes the page total from the counts, and RaceDrawer paints page
 * by page. The total has to be known early because each band prints it. RaceBoxSource works out a
 * box when it is asked for and is quickest when read in rising order. The target file is committed
 * only after painting has succeeded.
 */
#include "print/racebook.h"

#include "print/replacingdevice.h"

#include "common/atomicfile.h"
#include "common/catalogue.h"
#include "common/drawabletext.h"
#include "common/sheetformat.h"
#include "print/pdfnames.h"
#include "print/racetulip.h"
#include "sheet/iconlibrary.h"
#include "track/trackmath.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>

namespace vexa {

namespace {

constexpr int kDpi = 600;
// About 23.62 units. The writer's resolution is set from the same kDpi; if the two differed,
// everything placed in millimetres would print at the wrong scale.
constexpr double kMm = kDpi / 25.4; // device units a millimetre

const QColor kNearGreen(0x7c, 0xcf, 0x7c);
const QColor kCapYellow(0xff, 0xe0, 0x3d);
const QColor kDangerRed(0xd5, 0x00, 0x00);

// Where things go, in millimetres. A page (a "slot") is one A5 half of an A4 sheet.
struct RaceLayout
{
    QSizeF paper;      // the sheet
    int per_sheet = 1; // pages side by side on a sheet
    double slot_w = 0; // width of one page
    double box_x = 0;  // inside a page
    double box_w = 0;
    double band_top = 3.0;
    double band_h = 13.0;
    double first_box_top = 17.5;
    double box_h = 37.5;
    int per_page = 5;
    // Lower edge of the last box: 17.5 + 5 * 37.5 = 205 mm on A5 and A4. The lexicon may not reach
    // below it either.
    double bottom() const { return first_box_top + per_page * box_h; }
};

RaceLayout layoutOf(RacePage page)
{
    RaceLayout l;
    switch (page) {
    case RacePage::A5:
        l.paper = {148.0, 210.0};
        l.slot_w = 148.0;
        l.box_w = 145.0;
        break;
    case RacePage::A4:
        l.paper = {297.0, 210.0};
        // The sheet lies on its side, so two pages of 148.5 mm fill its 297 mm.
        l.per_sheet = 2;
        l.slot_w = 148.5;
        l.box_w = 145.0;
        break;
    case RacePage::Roll150:
        l.per_page = 10;
        l.slot_w = 150.0;
        l.box_w = 141.0;
        // Needs per_page set beforehand, since bottom() uses it: 17.5 + 10 * 37.5 = 392.5, so the
        // paper is 395.5 mm long.
        l.paper = {150.0, l.bottom() + 3.0};
        break;
    }
    // Centres the boxes in the page: 1.5 mm at each side on A5, 4.5 mm on the roll.
    l.box_x = (l.slot_w - l.box_w) / 2.0;
    return l;
}

QRectF mmRect(double x, double y, double w, double h)
{
    return {x * kMm, y * kMm, w * kMm, h * kMm};
}

QFont printFont(double pt, bool bold)
{
    QFont f = print_font(10);
    f.setPointSizeF(pt);
    f.setBold(bold);
    return f;
}

// The header band holds a few hundred characters even at its floor size: a longer title
// (a hostile document's) is cut before it is measured, drawn or written into the metadata.
QString drawnTitle(const QString &title)
{
    constexpr qsizetype kTitleMax = 1000;
    if (title.size() <= kTitleMax) return title;
    qsizetype n = kTitleMax;
    // A cut must not split a surrogate pair. If the last kept unit is the first half of one, it
    // goes too and 999 units remain.
    if (title.at(n - 1).isHighSurrogate()) --n;
    return title.left(n);
}

// `text` in `rect` at the largest size up to `pt` that fits (down to `minPt`).
void drawFitted(QPainter &p, const QRectF &rect, const QString &stored, double pt, bool bold, int flags,
                double minPt = 5.0)
{
    QFont f = printFont(pt, bold);
    // Still text in the PDF, without what no font can draw (it would print as boxes).
    const QString text = drawable_text(stored, f);
    for (; pt > minPt; pt -= 0.5) {
        f.setPointSizeF(pt);
        // Measured on the painter's own device, so the result holds at the PDF's resolution and
        // not the screen's. The half unit of slack absorbs rounding. If no size fits, the text is
        // still drawn at the last size tried.
        const QRectF need = QFontMetricsF(f, p.device()).boundingRect(rect, flags, text);
        if (need.width() <= rect.width() + 0.5 && need.height() <= rect.height() + 0.5) break;
    }
    p.setFont(f);
    p.drawText(rect, flags, text);
}

// One entry of the lexicon: a symbol used somewhere in the roadbook and its label.
struct LexiconEntry
{
    enum class Kind
    {
        Road,
        Tag,
        Danger,
        Near,
        Cap,
        Icon
    } kind = Kind::Road;
    int level = 0; // road type or danger level
    RaceTag tag;   // Tag
    QString icon;  // Icon: path
    QString label;
};

// Takes the first word in lower case, so tags that differ only in what follows share one lexicon
// entry: "ABC 50" and "ABC 30" both give "race.tag.abc".
QString tagKey(const RaceTag &tag)
{
    return QStringLiteral("race.tag.") + tag.text.section(u' ', 0, 0).toLower();
}

// Visits every box once and lists each symbol once, in a fixed order: road types by number, tags
// as first met, danger levels, the near ground, CAP, then icons as first met. The entry count
// decides the page total, so counting and composing must use the same nearM.
QList<LexiconEntry> lexiconOf(const RaceBook &book, double nearM)
{
    using Kind = LexiconEntry::Kind;
    QList<LexiconEntry> entries;
    QSet<int> roads, dangers;
    QSet<QString> tags, icons, unreadable;
    bool near = false, cap = false;
    QList<RaceTag> tagOrder;
    QStringList iconOrder;
    for (int k = 0; k < book.boxCount(); ++k) {
        const RaceBox b = book.box(k);
        if (b.b_in) roads.insert(b.rt_in);
        if (b.b_in && b.b_out) roads.insert(b.rt_out);
        for (const Junction &j : b.junctions)
            roads.insert(j.rt ? std::clamp(*j.rt, 0, 4) : 0);
        if (b.danger) dangers.insert(b.danger);
        for (const RaceTag &t : b.tags) {
            const QString k = tagKey(t);
            if (!tags.contains(k)) tagOrder.append(t);
            tags.insert(k);
        }
        for (const IconRecord &i : b.icons) {
            if (i.file.isEmpty() || icons.contains(i.file) || unreadable.contains(i.file)) continue;
            // Loads the picture just to see whether it can be read, so that no entry appears
            // without a symbol. Failures are remembered too, which saves reading a broken file
            // again for each box that names it.
            if (QImage(i.file).isNull()) {
                unreadable.insert(i.file);
                continue;
            }
            icons.insert(i.file);
            iconOrder.append(i.file);
        }
        // The same test as the one for the green ground in RaceDrawer::box; they must agree, or
        // the lexicon would explain a colour that is not printed or leave out one that is.
        near = near || (b.next_m >= 0 && b.next_m < nearM);
        cap = cap || b.cap.has_value();
    }
    for (int r = 0; r <= 4; ++r)
        if (roads.contains(r))
            entries.append({Kind::Road, r, {}, {}, t(QStringLiteral("race.road.%1").arg(r))});
    for (const RaceTag &tg : std::as_const(tagOrder))
        entries.append({Kind::Tag, 0, tg, {}, t(tagKey(tg))});
    for (int d = 1; d <= 3; ++d)
        if (dangers.contains(d))
            entries.append({Kind::Danger, d, {}, {}, t(QStringLiteral("race.danger.%1").arg(d))});
    if (near)
        entries.append({Kind::Near,
                        0,
                        {},
                        {},
                        t(QStringLiteral("race.near"), {{QStringLiteral("m"), int(std::lround(nearM))}})});
    if (cap) entries.append({Kind::Cap, 0, {}, {}, t(QStringLiteral("race.cap"))});
    for (const QString &path : std::as_const(iconOrder)) {
        // Cuts at both kinds of slash, as a stored path may use either.
        const QString name = path.section(u'/', -1).section(u'\\', -1);
        const auto parsed = parse_icon_file_name(name);
        // Without a label from the parser, the file name up to its first dot serves:
        // "left.turn.png" gives "left".
        QString label = parsed && !parsed->label.isEmpty() ? parsed->label : name.section(u'.', 0, 0);
        entries.append({Kind::Icon, 0, {}, path, label});
    }
    return entries;
}

constexpr double kLexTitleH = 9.0;
constexpr double kLexRowH = 8.0;

// Where the lexicon goes: rows of two entries, first after the last box, then on pages of
// their own.
struct LexiconPlan
{
    int first_page = 0;      // 1-based; 0: no lexicon
    double first_top = 0;    // mm, on the first page
    QList<int> rows_on_page; // entry rows per lexicon page
};

struct RacePlan
{
    int box_pages = 1;
    int pages = 1;
    LexiconPlan lexicon;
};

// Example on A5: 12 boxes take 3 pages with 2 boxes on the last, so the lexicon starts at 17.5 +
// 75 + 3 = 95.5 mm. There is room for int((205 - 95.5 - 9) / 8) = 12 rows, and 9 entries need 5,
// so the total stays at 3 pages.
RacePlan planOf(const RaceLayout &l, int boxes, int entries)
{
    RacePlan plan;
    // A book without boxes still gets one page, which carries the band.
    plan.box_pages = std::max(1, (boxes + l.per_page - 1) / l.per_page);
    plan.pages = plan.box_pages;
    int rows = (entries + 1) / 2;
    if (rows == 0) return plan;
    const int onLast = boxes - (plan.box_pages - 1) * l.per_page;
    double top = l.first_box_top + onLast * l.box_h + 3.0;
    int page = plan.box_pages;
    // Sets the title's height aside on every lexicon page, titled or not, just as
    // RaceDrawer::lexicon does when it places the rows. An empty page holds 22 rows.
    auto capacity = [&](double from) {
        return std::max(0, int((l.bottom() - from - kLexTitleH) / kLexRowH));
    };
    // With a full last page, top lies below bottom() and the capacity is 0, so the lexicon starts
    // on a new page.
    if (capacity(top) == 0) {
        ++page;
        top = l.first_box_top;
    }
    plan.lexicon.first_page = page;
    plan.lexicon.first_top = top;
    while (rows > 0) {
        // At least one row goes on each page, so the loop is sure to end.
        const int n = std::min(rows, std::max(1, capacity(top)));
        plan.lexicon.rows_on_page.append(n);
        rows -= n;
        if (rows > 0) {
            ++page;
            top = l.first_box_top;
        }
    }
    plan.pages = page;
    return plan;
}

// Paints the parts of a page on a painter that is already active. It keeps references to the
// painter, layout, book and job, which must outlive it, and one icon cache for all pages.
// Positions are worked out in millimetres and turned into device units when drawn.
class RaceDrawer
{
public:
    RaceDrawer(QPainter &p, const RaceLayout &l, const RaceBook &book, const RaceJob &job, int pages)
        : m_p(p), m_l(l), m_book(book), m_job(job), m_pages(pages)
    {
        // A placeholder title leaves m_title empty, so the bands show no title.
        if (!is_placeholder_title(book.title)) m_title = drawnTitle(book.title.trimmed());
    }

    // Page `page`'s left edge on its sheet, mm.
    double slotX(int page) const { return ((page - 1) % m_l.per_sheet) * m_l.slot_w; }

    // The page number has the right 22 mm to itself; the title and facts end 2 mm before it. Page
    // 1 also carries the logo and the facts line, later pages just the title.
    void band(int page)
    {
        const double x = slotX(page) + m_l.box_x;
        const double w = m_l.box_w;
        m_p.setPen(Qt::black);
        const QString number = QStringLiteral("%1 / %2").arg(page).arg(m_pages);
        drawFitted(m_p, mmRect(x + w - 22, m_l.band_top, 22, m_l.band_h), number, 10, false,
                   Qt::AlignRight | Qt::AlignVCenter);
        double textX = x;
        if (page == 1) {
            if (!m_book.logo.isNull()) {
                const QSizeF box(30.0 * kMm, m_l.band_h * kMm);
                const QSizeF s = QSizeF(m_book.logo.size()).scaled(box, Qt::KeepAspectRatio);
                m_p.setRenderHint(QPainter::SmoothPixmapTransform, true);
                m_p.drawImage(QRectF(QPointF(x * kMm, m_l.band_top * kMm), s), m_book.logo);
                // Moves on by the logo's real width, not the 30 mm allowed: a 400 x 200 logo
                // becomes 26 x 13 mm and the text starts 29 mm in.
                textX += s.width() / kMm + 3.0;
            }
            const double tw = x + w - 24 - textX;
            drawFitted(m_p, mmRect(textX, m_l.band_top, tw, m_l.band_h * 0.55), m_title, 12, true,
                       Qt::AlignLeft | Qt::AlignVCenter);
            const QString facts =
                t(QStringLiteral("race.header"), {{QStringLiteral("km"), fixed_text(m_book.total_km, 2)},
                                                  {QStringLiteral("n"), m_book.boxCount()}});
            drawFitted(m_p, mmRect(textX, m_l.band_top + m_l.band_h * 0.55, tw, m_l.band_h * 0.45), facts, 9,
                       false, Qt::AlignLeft | Qt::AlignVCenter);
        } else {
            drawFitted(m_p, mmRect(textX, m_l.band_top, w - 24, m_l.band_h), m_title, 10, true,
                       Qt::AlignLeft | Qt::AlignVCenter);
        }
        // The rule lies at 3 + 13 + 0.8 = 16.8 mm, just above the first box at 17.5 mm.
        m_p.setPen(QPen(Qt::black, 0.3 * kMm));
        m_p.drawLine(QPointF(x * kMm, (m_l.band_top + m_l.band_h + 0.8) * kMm),
                     QPointF((x + w) * kMm, (m_l.band_top + m_l.band_h + 0.8) * kMm));
    }

    // Grounds are painted first and the frame last, because a fill drawn later would cover the
    // lines. `slot` counts the boxes on this page from 0.
    void box(int page, int slot, const RaceBox &b)
    {
        const double x = slotX(page) + m_l.box_x;
        const double y = m_l.first_box_top + slot * m_l.box_h;
        const double w = m_l.box_w, h = m_l.box_h;
        // The last column takes what is left, so the three always fill the box: 40.6, 49.3 and
        // 55.1 mm of 145.
        const double aw = w * 0.28, bw = w * 0.34, cw = w - aw - bw;
        const QRectF colA = mmRect(x, y, aw, h);
        const QRectF colB = mmRect(x + aw, y, bw, h);
        const QRectF colC = mmRect(x + aw + bw, y, cw, h);

        if (b.next_m >= 0 && b.next_m < m_job.near_m) m_p.fillRect(colA, kNearGreen);

        // Column A: total, partial, number and the race tags.
        m_p.setPen(Qt::black);
        drawFitted(m_p, mmRect(x + 1.5, y + 1.0, aw - 3, h * 0.38), fixed_text(b.km_prog, 2), 22, true,
                   Qt::AlignRight | Qt::AlignVCenter);
        drawFitted(m_p, mmRect(x + 1.5, y + 1.0 + h * 0.38, aw - 3, h * 0.24), fixed_text(b.km_parz, 2), 13,
                   false, Qt::AlignRight | Qt::AlignVCenter);
        const QRectF num = mmRect(x + 1.5, y + h - 8.5, 10.0, 7.0);
        m_p.setPen(QPen(Qt::black, 0.35 * kMm));
        m_p.setBrush(Qt::white);
        m_p.drawRect(num);
        // Without this reset, drawRect would fill the tags below with white and hide the ground
        // just painted.
        m_p.setBrush(Qt::NoBrush);
        drawFitted(m_p, num, QString::number(b.num), 11, true, Qt::AlignCenter);
        double tx = x + 13.0;
        for (const RaceTag &tag : b.tags) {
            const QFont f = printFont(7, true);
            const double tw = QFontMetricsF(f, m_p.device()).horizontalAdvance(tag.text) / kMm + 2.0;
            // The first tag that does not fit ends the row, and later ones are dropped with it,
            // even shorter ones. The lexicon lists them all the same, since lexiconOf reads the
            // tags from the box.
            if (tx + tw > x + aw - 1.0) break;
            const QRectF r = mmRect(tx, y + h - 7.5, tw, 5.0);
            m_p.fillRect(r, tag.ground.isValid() ? tag.ground : QColor(Qt::white));
            m_p.setPen(QPen(Qt::black, 0.2 * kMm));
            m_p.drawRect(r);
            m_p.setFont(f);
            m_p.drawText(r, Qt::AlignCenter, tag.text);
            tx += tw + 1.0;
        }

        // Column B: the tulip.
        PrintTulip tulip{b.b_in, b.b_out, b.rt_in, b.rt_out, b.junctions, b.icons};
        paint_print_tulip(m_p, colB, kMm, tulip, m_icons);

        // Column C: danger marks, caption, CAP.
        double captionTop = y + 1.5;
        if (b.danger > 0) {
            const QString marks(b.danger, u'!');
            const QRectF r = mmRect(x + aw + bw + cw - 16.0, y + 1.0, 14.5, 7.5);
            m_p.setPen(kDangerRed);
            drawFitted(m_p, r, marks, 16, true, Qt::AlignRight | Qt::AlignVCenter);
            if (b.danger >= 2) {
                m_p.setPen(QPen(kDangerRed, 0.9 * kMm, Qt::SolidLine, Qt::FlatCap));
                m_p.drawLine(QPointF(colC.left() + 1.5 * kMm, (y + 9.2) * kMm),
                             QPointF(colC.right() - 1.5 * kMm, (y + 9.2) * kMm));
            }
            // Any danger mark pushes the caption down by 9 mm. The marks end at 8.5 mm and the bar
            // for level 2 and up lies at 9.2 mm, so the caption clears both.
            captionTop = y + 10.5;
        }
        // Keeps the bottom of the column free for the CAP field. The caption is left 34 mm of
        // height in a plain box and 18 mm in one with both danger and CAP.
        const double capH = b.cap ? 7.0 : 0.0;
        m_p.setPen(Qt::black);
        drawFitted(m_p, mmRect(x + aw + bw + 2.0, captionTop, cw - 4.0, y + h - captionTop - capH - 2.0),
                   b.caption, 11, true, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap);
        if (b.cap) {
            const QString text = cap_header_text(*b.cap, b.cap_km);
            const QFont f = printFont(10, true);
            // The field is as wide as its text plus 3 mm, up to the column's limit; at that limit
            // drawFitted makes the text smaller.
            const double tw =
                std::min(cw - 4.0, QFontMetricsF(f, m_p.device()).horizontalAdvance(text) / kMm + 3.0);
            const QRectF r = mmRect(x + aw + bw + 1.5, y + h - 7.5, tw, 6.0);
            m_p.fillRect(r, kCapYellow);
            m_p.setPen(Qt::black);
            drawFitted(m_p, r, text, 10, true, Qt::AlignCenter);
        }

        // Frame and columns; danger 3 gets the red frame inside the black one.
        m_p.setBrush(Qt::NoBrush);
        m_p.setPen(QPen(Qt::black, 0.5 * kMm));
        m_p.drawRect(mmRect(x, y, w, h));
        m_p.setPen(QPen(Qt::black, 0.35 * kMm));
        m_p.drawLine(colB.topLeft(), colB.bottomLeft());
        m_p.drawLine(colC.topLeft(), colC.bottomLeft());
        if (b.danger >= 3) {
            m_p.setPen(QPen(kDangerRed, 1.2 * kMm, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
            // At 0.9 mm inside with a 1.2 mm pen, the red covers 0.3 to 1.5 mm from the edge,
            // clear of the black frame, which reaches 0.25 mm inwards.
            m_p.drawRect(mmRect(x + 0.9, y + 0.9, w - 1.8, h - 1.8));
        }
    }

    // Draws up to 2 * rows entries starting at index `from`, left then right, row by row: the
    // fourth one lands in the right column of the second row.
    void lexicon(int page, double top, const QList<LexiconEntry> &entries, int from, int rows, bool titled)
    {
        const double x = slotX(page) + m_l.box_x;
        const double w = m_l.box_w;
        if (titled) {
            m_p.setPen(Qt::black);
            drawFitted(m_p, mmRect(x, top, w, kLexTitleH - 1.0), t(QStringLiteral("race.lexicon")), 12, true,
                       Qt::AlignLeft | Qt::AlignVCenter);
        }
        // Skipped over even without a title, to agree with the capacity reckoned in planOf.
        top += kLexTitleH;
        const double colW = w / 2.0;
        for (int i = from; i < std::min<int>(entries.size(), from + 2 * rows); ++i) {
            const int k = i - from;
            const double ex = x + (k % 2) * colW;
            const double ey = top + (k / 2) * kLexRowH;
            symbol(mmRect(ex, ey + 0.5, 18.0, kLexRowH - 1.0), entries[i]);
            m_p.setPen(Qt::black);
            drawFitted(m_p, mmRect(ex + 20.0, ey, colW - 21.0, kLexRowH), entries[i].label, 9, false,
                       Qt::AlignLeft | Qt::AlignVCenter);
        }
    }

private:
    // Draws the sample with the same colours and pens as the box itself, so a change to a symbol
    // in box() has to be made here as well.
    void symbol(const QRectF &r, const LexiconEntry &e)
    {
        using Kind = LexiconEntry::Kind;
        switch (e.kind) {
        case Kind::Road:
            paint_road_sample(m_p, r, kMm, e.level);
            break;
        case Kind::Tag: {
            m_p.fillRect(r, e.tag.ground.isValid() ? e.tag.ground : QColor(Qt::white));
            m_p.setPen(QPen(Qt::black, 0.2 * kMm));
            m_p.drawRect(r);
            drawFitted(m_p, r, e.tag.text, 7, true, Qt::AlignCenter);
            break;
        }
        case Kind::Danger:
            m_p.setPen(kDangerRed);
            drawFitted(m_p, r, QString(e.level, u'!'), 14, true, Qt::AlignCenter);
            break;
        case Kind::Near:
            m_p.fillRect(r, kNearGreen);
            m_p.setPen(QPen(Qt::black, 0.2 * kMm));
            m_p.drawRect(r);
            break;
        case Kind::Cap:
            m_p.fillRect(r, kCapYellow);
            m_p.setPen(Qt::black);
            drawFitted(m_p, r, QStringLiteral("CAP"), 8, true, Qt::AlignCenter);
            break;
        case Kind::Icon: {
            const QImage &img = m_icons.image(e.icon);
            if (img.isNull()) break;
            const QSizeF s = QSizeF(img.size()).scaled(r.size(), Qt::KeepAspectRatio);
            m_p.setRenderHint(QPainter::SmoothPixmapTransform, true);
            // Centred across the field but set against its top edge.
            m_p.drawImage(QRectF(r.topLeft() + QPointF((r.width() - s.width()) / 2, 0), s), img);
            break;
        }
        }
    }

    QPainter &m_p;
    const RaceLayout &m_l;
    const RaceBook &m_book;
    const RaceJob &m_job;
    int m_pages;
    QString m_title;
    PrintIconCache m_icons;
};

// The PDF engine writes the page size in whole points ("420.000000" for A5's 419.53): the
// page's true size goes in its place, digit for digit, so no offset of the file moves. Empty
// when the two are alike or differ in length.
std::pair<QByteArray, QByteArray> exactMediaBox(const QSizeF &points)
{
    // Six decimals, as the engine writes them; the text must match its output to the character to
    // be found at all.
    const auto number = [](double v) { return QByteArray::number(v, 'f', 6); };
    const QByteArray written = "/MediaBox [0 0 " + number(std::round(points.width())) + ' ' +
                               number(std::round(points.height())) + ']';
    const QByteArray exact = "/MediaBox [0 0 " + number(points.width()) + ' ' + number(points.height()) + ']';
    // For A5, "420.000000 595.000000" gives way to "419.527559 595.275591", which has the same
    // length. A size rounding from 999.7 up to 1000 would differ by a digit and is left alone.
    if (written.size() != exact.size() || written == exact) return {};
    return {written, exact};
}

} // namespace

// Sets up one of two ways to reach the boxes. If the walk is indexed, records are produced one by
// one as they are needed; otherwise all metrics are computed at once and kept.
RaceBoxSource::RaceBoxSource(const Track &track) : m_track(track)
{
    // The walk that counts the boxes is the one the first pass over them takes.
    m_cursor.walk = std::make_unique<WaypointWalk>(m_track);
    m_walked = m_cursor.walk->indexed();
    if (m_walked) {
        m_count = int(m_cursor.walk->count());
        // Reads one record ahead: seek() moves this one into `current`, and box() needs the
        // following record for the distance to the next note.
        m_cursor.hasNext = m_cursor.walk->next(m_cursor.next);
        return;
    }
    m_cursor.walk.reset();
    m_metrics = compute_waypoint_metrics(m_track);
    for (int k = 0; k < m_metrics.size(); ++k)
        if (m_metrics[k].idx >= 0 && m_metrics[k].idx < m_track.size()) m_shown.append(k);
    m_count = int(m_shown.size());
}

// Brings record i into `current` and the one after it into `next`. From 4 to 6 takes two steps;
// from 4 back to 2 starts a new walk and takes three. Although const, it moves the shared cursor,
// so two threads must not call box() on one source at the same time.
void RaceBoxSource::seek(int i) const
{
    Cursor &c = m_cursor;
    if (i < c.at) {
        c.walk = std::make_unique<WaypointWalk>(m_track);
        c.at = -1;
        c.hasNext = c.walk->next(c.next);
    }
    for (; c.at < i && c.hasNext; ++c.at) {
        c.current = c.next;
        c.hasNext = c.walk->next(c.next);
    }
}

// Expects i from 0 to the count less one; there is no check. The result is built anew at each
// call, which is why composing can go through the boxes twice without storing them.
RaceBox RaceBoxSource::box(int i) const
{
    const WaypointMetrics *record = nullptr;
    const WaypointMetrics *after = nullptr;
    if (m_walked) {
        seek(i);
        record = &m_cursor.current;
        if (m_cursor.hasNext) after = &m_cursor.next;
    } else {
        const int k = m_shown[i];
        record = &m_metrics[k];
        if (k + 1 < m_metrics.size()) after = &m_metrics[k + 1];
    }
    const WaypointMetrics &m = *record;
    const TrackPoint &p = m_track.at(m.idx);
    const NoteContent &n = p.noteView();
    RaceBox b;
    b.num = m.num;
    b.km_prog = m.km_prog;
    b.km_parz = m.km_parz;
    // The next record's partial distance is the way from this box to it: 0.25 km gives 250 m. The
    // last box keeps next_m at its initial value.
    if (after) b.next_m = after->km_parz * 1000.0;
    b.caption = one_line_text(n.testo.value_or(QString()), 50, true);
    // A heading that is infinite or not a number is treated as absent.
    if (n.cap_hdr && std::isfinite(*n.cap_hdr)) b.cap = n.cap_hdr;
    b.cap_km = n.cap_km;
    try {
        const BearingPair bp = bearing_in_out(m_track, m.idx);
        b.b_in = bp.first;
        b.b_out = bp.second;
    } catch (const BearingError &) {
        // A neighbour without position: the box has no tulip.
    }
    b.rt_in = std::clamp(p.road_type_in, 0, 4);
    b.rt_out = std::clamp(p.road_type_out, 0, 4);
    b.junctions = n.bivio;
    // `icons` is used only when `icone` is not set; an `icone` that is set but empty still wins
    // and gives no icons.
    b.icons = n.icone.value_or(n.icons.value_or(QList<IconRecord>()));
    b.tags = race_tags(n.openrally);
    b.danger = race_danger(n.openrally);
    return b;
}

RaceBook race_book_from_track(const Track &track, const QString &title, const QImage &logo)
{
    RaceBook book;
    book.title = title;
    book.logo = logo;
    book.total_km = total_km(track);
    // Boxes are not computed here but when box() asks for them.
    book.boxes = std::make_shared<const RaceBoxSource>(track);
    return book;
}

std::optional<RacePage> race_page_from_name(const QString &name)
{
    const QString n = name.trimmed().toLower();
    if (n == QLatin1String("a5")) return RacePage::A5;
    if (n == QLatin1String("a4")) return RacePage::A4;
    if (n == QLatin1String("roll150")) return RacePage::Roll150;
    return std::nullopt;
}

int race_boxes_per_page(RacePage page)
{
    return layoutOf(page).per_page;
}

// Returns sheets of paper, not pages: five pages on A4 make (5 + 2 - 1) / 2 = 3 sheets. It runs
// through all boxes to build the lexicon.
int count_race_pages(const RaceBook &book, RacePage page, double nearM)
{
    const RaceLayout l = layoutOf(page);
    const int pages = planOf(l, book.boxCount(), int(lexiconOf(book, nearM).size())).pages;
    return (pages + l.per_sheet - 1) / l.per_sheet;
}

PdfOutcome compose_race_pdf(const RaceJob &job, const RaceBook &book, const PdfProgress &progress)
{
    using Kind = PdfOutcome::Kind;
    const RaceLayout l = layoutOf(job.page);
    const QList<LexiconEntry> entries = lexiconOf(book, job.near_m);
    const RacePlan plan = planOf(l, book.boxCount(), int(entries.size()));
    const int sheets = (plan.pages + l.per_sheet - 1) / l.per_sheet;
    const int total = book.boxCount();

    AtomicFileWriter out(job.path);
    if (const auto err = out.open()) return {Kind::OpenFailed, *err, 0};

    PdfOutcome result{Kind::Written, {}, sheets};
    bool cancelled = false;
    const QPageSize size = job.page == RacePage::A5 ? QPageSize(QPageSize::A5)
                           : job.page == RacePage::A4
                               ? QPageSize(QPageSize::A4)
                               : QPageSize(l.paper, QPageSize::Millimeter, QStringLiteral("Roll 150"));
    const QPageLayout layout(size, job.page == RacePage::A4 ? QPageLayout::Landscape : QPageLayout::Portrait,
                             QMarginsF(), QPageLayout::Millimeter);
    QSizeF points = layout.pageSize().size(QPageSize::Millimeter) * (72.0 / 25.4);
    // The layout's page size is upright; for landscape the sides are swapped, so that the text
    // searched for has them in the order the engine writes.
    if (layout.orientation() == QPageLayout::Landscape) points.transpose();
    // Written straight to the file, its page sizes mended on the way: a long book is never
    // held in memory.
    const auto [written, exact] = exactMediaBox(points);
    std::optional<ReplacingDevice> mended;
    if (!written.isEmpty()) mended.emplace(*out.device(), written, exact);
    QIODevice &sink = mended ? static_cast<QIODevice &>(*mended) : *out.device();
    // The writer and painter live inside this block, so both are gone before the file is finished,
    // committed or cancelled below. Failures inside are thrown, which leaves the discarding to the
    // handlers.
    try {
        QPdfWriter writer(&sink);
        writer.setResolution(kDpi);
        writer.setCreator(QStringLiteral("Vexa Editor"));
        if (!book.title.isEmpty() && !is_placeholder_title(book.title)) writer.setTitle(drawnTitle(book.title));
        if (!writer.setPageLayout(layout)) throw std::runtime_error("page layout refused");

        QPainter p;
        if (!p.begin(&writer)) throw std::runtime_error("cannot start painting on the PDF");
        RaceDrawer draw(p, l, book, job, plan.pages);
        int sheet = 1;
        // Starts a new PDF page only when the page falls on a further sheet: on A4, page 2 stays
        // on sheet 1 and page 3 opens sheet 2. The first sheet exists as soon as painting begins.
        const auto toPage = [&](int page) {
            const int want = (page - 1) / l.per_sheet + 1;
            while (sheet < want) {
                if (!writer.newPage()) throw std::runtime_error("cannot start a new page");
                ++sheet;
            }
        };
        try {
            if (progress && !progress(0, total)) cancelled = true;
            // Page by page, each once: its band, its boxes, its part of the lexicon.
            int lexiconFrom = 0;
            for (int page = 1; page <= plan.pages && !cancelled; ++page) {
                toPage(page);
                draw.band(page);
                // On pages that hold just lexicon rows this is at or past the box total, so the
                // loop below does nothing.
                const int first = (page - 1) * l.per_page;
                for (int i = first; i < std::min(total, first + l.per_page) && !cancelled; ++i) {
                    draw.box(page, i - first, book.box(i));
                    if (progress && !progress(i + 1, total)) cancelled = true;
                }
                // Index among the lexicon's pages; negative while those are still to come.
                const int k = page - plan.lexicon.first_page;
                if (cancelled || plan.lexicon.first_page <= 0 || k < 0 ||
                    k >= plan.lexicon.rows_on_page.size())
                    continue;
                const double top = k == 0 ? plan.lexicon.first_top : l.first_box_top;
                draw.lexicon(page, top, entries, lexiconFrom, plan.lexicon.rows_on_page[k], k == 0);
                // May run past the last entry when the final row is half full; lexicon() stops at
                // the list's end.
                lexiconFrom += 2 * plan.lexicon.rows_on_page[k];
            }
        } catch (...) {
            // Ends painting while the writer is still there, then passes the exception on to the
            // handlers that discard the file.
            p.end();
            throw;
        }
        if (!p.end()) throw std::runtime_error("cannot finish the PDF");
    } catch (const std::exception &e) {
        out.cancel();
        return {Kind::Failed, QString::fromLocal8Bit(e.what()), sheets};
    } catch (...) {
        out.cancel();
        return {Kind::Failed, QStringLiteral("unknown failure"), sheets};
    }
    // A cancelled run still ends its painter in the normal way; the partial file is thrown away
    // here, before any commit.
    if (cancelled) {
        out.cancel();
        return {Kind::Cancelled, {}, sheets};
    }
    if (mended && !mended->finish()) {
        out.cancel();
        return {Kind::Failed, mended->errorString(), sheets};
    }
    // Comes last, once nothing else can fail.
    if (const auto err = out.commit()) return {Kind::Failed, *err, sheets};
    return result;
}

} // namespace vexa
