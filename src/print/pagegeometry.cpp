/*
 * Works out in whole device pixels where the printed roadbook's pictures go, without drawing.
 * for_layout turns the paper's millimetres into pixels and for_paper derives the margin, boxes and
 * limits; plan_pages then moves a running y down the pages, sizing pictures through fit_in_box and
 * row_paper_size. Both give an empty size for an empty picture, which plan_pages takes as nothing
 * to place.
 */
#include "print/pagegeometry.h"

#include <QtMath>

#include <algorithm>
#include <cmath>

namespace vexa {

PageGeometry PageGeometry::for_paper(int pw, int ph, int dpi)
{
    PageGeometry g;
    g.dpi = std::max(150, dpi);
    g.pw = std::max(1, pw);
    g.ph = std::max(1, ph);
    // The fraction is cut: A4 at 300 dpi, 2480 × 3508, gets a margin of 99, which leaves W 2282
    // and H 3310.
    g.m = int(0.04 * std::min(g.pw, g.ph));
    g.x0 = g.m;
    g.W = g.pw - 2 * g.m;
    g.H = g.ph - 2 * g.m;
    g.bottom = g.m + g.H;
    g.max_row_h = int(std::lround(40.0 * g.dpi / 25.4));
    g.row_gap = int(std::lround(3.0 * g.dpi / 25.4));
    g.header_box_h = int(0.25 * g.H);
    g.title_box_h = int(0.07 * g.H);
    g.picture_space = int(0.25 * g.m);
    g.number_baseline = g.m + 140;
    g.rule_y = g.m + 230;
    g.first_row_top = g.m + 250;
    g.logo_box = QRect(g.x0 + 10, g.m + 10, 480, 240);
    return g;
}

PageGeometry PageGeometry::for_layout(const QPageLayout &layout, int dpi)
{
    dpi = std::max(150, dpi);
    // From the paper's exact size in millimetres: A4 is 2480 × 3508 at 300 dpi, where its size
    // in whole points would give 2479.
    QSizeF mm = layout.pageSize().size(QPageSize::Millimeter);
    // The page size does not follow the orientation, so the sides are swapped here.
    if (layout.orientation() == QPageLayout::Landscape) mm.transpose();
    return for_paper(int(std::lround(mm.width() * dpi / 25.4)), int(std::lround(mm.height() * dpi / 25.4)),
                     dpi);
}

QSize fit_in_box(const QSize &picture, const QSize &box)
{
    if (picture.isEmpty() || box.isEmpty()) return {};
    return picture.scaled(box, Qt::KeepAspectRatio);
}

QSize row_paper_size(const QSize &picture, const PageGeometry &g)
{
    if (picture.isEmpty()) return {};
    // With W 2000 and a largest height of 400, a 500 × 200 picture first becomes 2000 × 800, then
    // 1000 × 400.
    const double s = double(g.W) / picture.width();
    int w = int(picture.width() * s);
    int h = int(picture.height() * s);
    if (h > g.max_row_h) {
        // Scaling by max/h gives exactly the largest height; only the width needs the factor.
        w = int(w * (double(g.max_row_h) / h));
        h = g.max_row_h;
    }
    // A very flat picture can be cut to height 0; one pixel keeps it from counting as empty and
    // being left out.
    return {std::max(1, w), std::max(1, h)};
}

PagePlan plan_pages(const PageGeometry &g, const QSize &headerPicture, const QSize &titlePicture,
                    const QVector<QSize> &rowPictures)
{
    PagePlan plan;
    int y = g.m;
    plan.header = fit_in_box(headerPicture, QSize(g.W, g.header_box_h));
    plan.header_top = y;
    // A picture that is absent takes neither height nor space, so what follows moves up.
    if (!plan.header.isEmpty()) y += plan.header.height() + g.picture_space;
    plan.title = fit_in_box(titlePicture, QSize(g.W, g.title_box_h));
    plan.title_top = y;
    if (!plan.title.isEmpty()) y += plan.title.height() + g.picture_space;

    plan.rows.reserve(rowPictures.size());
    for (const QSize &picture : rowPictures) {
        PagePlan::Row row;
        row.size = row_paper_size(picture, g);
        if (!row.size.isEmpty()) {
            // A row ending exactly at the limit stays on the page, and the gap below it is not
            // counted.
            if (y + row.size.height() > g.bottom) {
                ++plan.pages;
                y = g.first_row_top;
            }
            row.page = plan.pages;
            row.top = y;
            y += row.size.height() + g.row_gap;
        }
        // Left-out rows are appended too, so plan.rows keeps the indices of rowPictures.
        plan.rows.append(row);
    }
    return plan;
}

} // namespace vexa
