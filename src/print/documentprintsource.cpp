#include "print/documentprintsource.h"

#include "files/roadbookreader.h"
#include "print/pagegeometry.h"
#include "print/sheetprintsource.h"
#include "sheet/sheet.h"
#include "sheet/sheetheader.h"
#include "track/roadbookdocument.h"
#include "track/trackmath.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPalette>
#include <QPixmap>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace vexa {

namespace {

// The note list's height in the window the editor opens with: the right panel less the header
// block and the command bar with the icon tabs under it. A sheet of three notes or more
// scrolls there, and its rows are as wide as the scroll bar leaves them.
constexpr int kNoteListH = 380;
// The narrowest a note row gets: the window's right panel is this plus the scroll bar wide at
// its start-up size.
constexpr int kRowW = 602;

Track detachedCopy(const Track &track)
{
    Track copy;
    copy.reserve(track.size());
    for (const TrackPoint &p : track)
        copy.append(p.content ? p.detached() : p);
    return copy;
}

} // namespace

PrintScales print_scales(const QPageLayout &layout, int dpi, int headerWidth, const QSize &rowSize)
{
    const PageGeometry g = PageGeometry::for_layout(layout, dpi);
    PrintScales s;
    // The header picture is the header grown by 4 px on every side.
    const int headerW = headerWidth > 0 ? headerWidth + 8 : 0;
    s.header = headerW > 0 ? std::clamp(double(g.W) / headerW, 1.0, 8.0) : 1.0;
    const QSize paper = row_paper_size(rowSize, g);
    s.row = rowSize.isEmpty() ? s.header : std::clamp(double(paper.width()) / rowSize.width(), 1.0, 8.0);
    return s;
}

DocumentPrintSource::DocumentPrintSource(const RoadbookDocument &document, const QImage &logo,
                                         const QPageLayout &layout, int dpi)
    : m_track(detachedCopy(document.database_traccia)), m_title(document.titolo), m_layout(layout), m_dpi(dpi)
{
    // Through a pixmap, as the window holds its logo: the continuation pages get the same pixels.
    const QPixmap logoPixmap = QPixmap::fromImage(logo);
    m_logo = logoPixmap.toImage();
    // The right panel as the window builds it: white by palette, as narrow as a row with the
    // scroll bar beside it (the width it has at the window's start-up size).
    m_panel = std::make_unique<QWidget>();
    m_panel->setAttribute(Qt::WA_DontShowOnScreen);
    {
        QPalette pal = m_panel->palette();
        pal.setColor(QPalette::Window, QColor(0xff, 0xff, 0xff));
        m_panel->setPalette(pal);
        m_panel->setAutoFillBackground(true);
    }
    const int panelW = kRowW + m_panel->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    auto *column = new QVBoxLayout(m_panel.get());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_header = new SheetHeader(WINDOW_H, m_panel.get());
    m_header->title_edit->setText(m_title);
    m_header->set_km(total_km(m_track));
    // After an open the header counts the numbered notes, as the status line does.
    m_header->set_note_count(document.roadbook_caricato ? count_numbered_notes(m_track)
                                                        : count_notes(m_track));
    column->addWidget(m_header);

    const NoteList list = build_note_list(m_panel.get());
    m_noteScroll = list.scroll;
    m_noteRoot = list.root;
    m_noteV = list.rows;
    // Rows are built a stretch at a time; the last stretch may be short, but the rows keep the
    // width the whole sheet gives them: three rows or more scroll.
    m_rowCount = 0;
    for (const WaypointMetrics &m : compute_waypoint_metrics(m_track))
        if (m.idx >= 0 && m.idx < m_track.size()) ++m_rowCount;
    if (m_rowCount >= 3) m_noteScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_noteScroll->setFixedHeight(kNoteListH);
    column->addWidget(m_noteScroll, 1);

    m_panel->setFixedWidth(panelW);
    m_panel->show();
    m_panel->layout()->activate();
    m_header->fit_logo(logoPixmap);

    m_sheet = std::make_unique<Sheet>(m_track, m_noteRoot, m_noteV, m_noteScroll);
    showStretch(0);
}

void DocumentPrintSource::showStretch(int stretch)
{
    m_stretch = stretch;
    m_pictures.reset();
    m_sheet->set_row_range(stretch * STRETCH_ROWS, STRETCH_ROWS);
    m_sheet->rebuild_notes_from_db();
    // As Create PDF brings the window's panel up to date before its pictures are taken. What
    // building the rows posted is delivered now: left queued (no event loop turns in vexa-cli),
    // it would make every later look through the queue as long as the sheet.
    m_noteV->activate();
    m_panel->layout()->activate();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    const QList<QWidget *> rows = shown_rows(m_noteV);
    if (stretch == 0) {
        // Every row has the first one's size: the width the panel gives, the fixed height.
        m_rowSize = rows.isEmpty() ? QSize() : rows.first()->size();
        m_scales = print_scales(m_layout, m_dpi, m_header->upper_header->width(), m_rowSize);
    }
    m_pictures = std::make_unique<SheetPrintSource>(m_panel.get(), m_header->upper_header, m_header->title_edit,
                                                    rows, m_scales.header, m_scales.row, m_sheet->fonts());
}

int DocumentPrintSource::localRow(int i)
{
    if (i < 0 || i >= m_rowCount) return -1;
    if (i / STRETCH_ROWS != m_stretch) showStretch(i / STRETCH_ROWS);
    return i - m_stretch * STRETCH_ROWS;
}

DocumentPrintSource::~DocumentPrintSource()
{
    // The pictures' source holds pointers into the panel; the sheet's rows live in it.
    m_pictures.reset();
    m_sheet.reset();
    m_panel.reset();
}

PdfJob DocumentPrintSource::job(const QString &path) const
{
    PdfJob job;
    job.path = path;
    job.layout = m_layout;
    job.dpi = m_dpi;
    job.title = m_title.trimmed();
    job.logo = m_logo;
    return job;
}

int DocumentPrintSource::row_count() const
{
    return m_rowCount;
}

QImage DocumentPrintSource::header_picture()
{
    return m_pictures->header_picture();
}

QImage DocumentPrintSource::title_picture()
{
    return m_pictures->title_picture();
}

QVector<QSize> DocumentPrintSource::row_sizes()
{
    return QVector<QSize>(m_rowCount, m_rowSize);
}

QImage DocumentPrintSource::row_picture(int i)
{
    const int local = localRow(i);
    return local < 0 ? QImage() : m_pictures->row_picture(local);
}

std::function<QImage()> DocumentPrintSource::row_drawing(int i)
{
    const int local = localRow(i);
    if (local < 0) return [] { return QImage(); };
    return m_pictures->row_drawing(local);
}

} // namespace vexa
