#pragma once

#include <QPageLayout>
#include <QRect>
#include <QSize>
#include <QVector>

namespace vexa {

// The printed roadbook's page in printer device pixels, origin at the paper's top-left corner
// (full page: the printer's own margins are not used).
struct PageGeometry
{
    int dpi = 300;
    int pw = 1, ph = 1;    // paper width and height
    int m = 0;             // margin
    int x0 = 0;            // left edge
    int W = 1, H = 1;      // usable width and height
    int bottom = 0;        // rows may not pass below this
    int max_row_h = 0;     // 40 mm
    int row_gap = 0;       // 3 mm
    int header_box_h = 0;  // page 1: header picture box, W wide
    int title_box_h = 0;   // page 1: title picture box, W wide
    int picture_space = 0; // after each of the two pictures of page 1
    int number_baseline = 0;
    int rule_y = 0;        // pages 2 on
    int first_row_top = 0; // pages 2 on
    QRect logo_box;        // pages 2 on: where the logo goes, its largest size

    // The geometry of a paper of pw × ph device pixels at `dpi` (at least 150).
    static PageGeometry for_paper(int pw, int ph, int dpi);
    // The geometry of the layout's paper and orientation (its margins are not used).
    static PageGeometry for_layout(const QPageLayout &layout, int dpi);
};

// `picture` scaled with its aspect ratio kept to fit `box` (it may grow or shrink); empty for
// an empty picture.
QSize fit_in_box(const QSize &picture, const QSize &box);

// A row picture's size on paper: the usable width, then capped at the largest row height.
QSize row_paper_size(const QSize &picture, const PageGeometry &g);

// Where everything goes, found before anything is drawn so the page total is known.
struct PagePlan
{
    struct Row
    {
        int page = 0; // 1-based; 0: left out (empty picture)
        int top = 0;
        QSize size; // on paper
    };
    int pages = 1;
    QSize header; // on paper; empty when there is no header picture
    QSize title;
    int header_top = 0;
    int title_top = 0;
    QVector<Row> rows;
};

// The dry run: page 1 starts at the margin with the two pictures, each row goes to a new page
// when it would pass the bottom limit, continuation pages start rows at first_row_top.
PagePlan plan_pages(const PageGeometry &g, const QSize &headerPicture, const QSize &titlePicture,
                    const QVector<QSize> &rowPictures);

} // namespace vexa
