#pragma once

#include "print/pdfcomposer.h"
#include "track/racedata.h"
#include "track/roadbookdocument.h"
#include "track/trackmath.h"
#include "track/trackpoint.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QVector>

#include <memory>
#include <optional>

namespace vexa {

// One printed box of the race roadbook: everything it shows, taken from the track once so the
// composition needs neither the sheet nor its widgets.
struct RaceBox
{
    int num = 0;
    double km_prog = 0.0;
    double km_parz = 0.0;
    double next_m = -1.0; // metres to the next note; negative for the last one
    QString caption;      // one line, capitals, as the sheet shows it
    std::optional<double> cap;
    std::optional<double> cap_km;
    std::optional<double> b_in; // bearings arriving at and leaving the note's point
    std::optional<double> b_out;
    int rt_in = 0; // road types 0..4
    int rt_out = 0;
    QList<Junction> junctions; // canvas frame of the sheet's tulip
    QList<IconRecord> icons;
    QList<RaceTag> tags;
    int danger = 0;
};

// The book's boxes, built one at a time as the composition asks, so a book of a million notes
// holds a box at a time, not all of them. Asked in order (as the composition does), each box
// costs its own note; asked for an earlier one, the walk starts again. Not for several
// threads at once.
class RaceBoxSource
{
public:
    // The track is held as a copy (shared, not duplicated): edits made after the book was
    // taken do not reach it.
    explicit RaceBoxSource(const Track &track);
    RaceBoxSource(const RaceBoxSource &) = delete;
    RaceBoxSource &operator=(const RaceBoxSource &) = delete;
    int count() const { return m_count; }
    RaceBox box(int i) const;

private:
    void seek(int i) const;

    Track m_track;
    int m_count = 0;
    // A loaded track's notes, walked: the record of box m_at and the one after it.
    struct Cursor
    {
        std::unique_ptr<WaypointWalk> walk;
        int at = -1;
        WaypointMetrics current, next;
        bool hasNext = false;
    };
    mutable Cursor m_cursor;
    bool m_walked = true;
    // Else (a track whose indices are not its positions) every record, and those whose point
    // is on the track, by place among them.
    QList<WaypointMetrics> m_metrics;
    QList<int> m_shown;
};

struct RaceBook
{
    QString title; // empty or the placeholder: none printed
    double total_km = 0.0;
    QImage logo; // null: none
    std::shared_ptr<const RaceBoxSource> boxes;

    int boxCount() const { return boxes ? boxes->count() : 0; }
    RaceBox box(int i) const { return boxes->box(i); }
};

// The boxes of every note of the track, in track order.
RaceBook race_book_from_track(const Track &track, const QString &title, const QImage &logo);
// The same for a document: its track and title.
inline RaceBook race_book_from_track(const RoadbookDocument &document, const QImage &logo)
{
    return race_book_from_track(document.database_traccia, document.titolo, logo);
}

enum class RacePage
{
    A5,     // 148 × 210 mm, five boxes 145 mm wide
    A4,     // landscape sheet holding two A5 pages side by side (ten boxes)
    Roll150 // 150 mm wide, 4.5 mm side margins, ten boxes a page, printed end to end
};

// "a5", "a4", "roll150" (any case); nullopt for anything else.
std::optional<RacePage> race_page_from_name(const QString &name);

struct RaceJob
{
    QString path;
    RacePage page = RacePage::A5;
    double near_m = 300.0; // the distance cell turns green when the next note is closer
};

// Boxes a page (an A5 half of an A4 sheet counts as a page).
int race_boxes_per_page(RacePage page);

// The PDF's page total (A4: sheets of two pages): the boxes, then the lexicon on the last
// page or after it.
int count_race_pages(const RaceBook &book, RacePage page, double nearM = 300.0);

// The race roadbook drawn with the painter throughout (roads as paths, texts as text), so it
// stays sharp at any zoom and its texts can be searched; only icons without a vector source
// are pictures. Written beside the target and renamed over it when complete; nothing is left
// on failure or cancel. Progress counts boxes.
PdfOutcome compose_race_pdf(const RaceJob &job, const RaceBook &book, const PdfProgress &progress = {});

} // namespace vexa
