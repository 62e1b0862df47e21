#include "print/pdfcomposer.h"

#include "common/atomicfile.h"
#include "print/pagegeometry.h"
#include "print/pdfjpegsplicer.h"
#include "print/pdfnames.h"
#include "print/rowpicture.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPdfWriter>
#include <QRunnable>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <exception>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace vexa {

namespace {

// The writer at the job's resolution over the whole paper; false when the layout is refused.
bool setUpWriter(QPdfWriter &writer, const PdfJob &job)
{
    writer.setResolution(std::max(150, job.dpi));
    writer.setCreator(QStringLiteral("Vexa Editor"));
    if (!job.title.isEmpty()) writer.setTitle(job.title);
    QPageLayout layout =
        job.layout.isValid() ? job.layout : QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, {});
    layout.setMode(QPageLayout::FullPageMode);
    layout.setMinimumMargins(QMarginsF());
    layout.setMargins(QMarginsF());
    return writer.setPageLayout(layout);
}

PageGeometry geometryOf(const PdfJob &job)
{
    return PageGeometry::for_layout(
        job.layout.isValid() ? job.layout : QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, {}),
        job.dpi);
}

PagePlan planOf(const PageGeometry &g, PrintSource &source, QImage *header, QImage *title,
                QVector<QSize> *rowSizes)
{
    *header = source.header_picture();
    *title = source.title_picture();
    *rowSizes = source.row_sizes();
    return plan_pages(g, header->size(), title->size(), *rowSizes);
}

class PageDrawer
{
public:
    PageDrawer(QPainter &p, const PageGeometry &g, const PdfJob &job, int total)
        : m_p(p), m_g(g), m_total(total), m_numberFont(print_font(12)), m_titleFont(print_font(14))
    {
        if (!is_placeholder_title(job.title)) m_title = job.title;
        prepareLogo(job.logo);
    }

    void pageNumber(int page)
    {
        const QString text = QStringLiteral("Pagina %1 di %2").arg(page).arg(m_total);
        m_p.setFont(m_numberFont);
        m_p.setPen(Qt::black);
        const int w = QFontMetrics(m_numberFont, m_p.device()).horizontalAdvance(text);
        m_p.drawText(QPoint(m_g.x0 + m_g.W - w, m_g.number_baseline), text);
    }

    void fillWhite() { m_p.fillRect(QRect(0, 0, m_g.pw, m_g.ph), Qt::white); }

    // Pages 2 on: number, logo (or its error box), rule, title.
    void continuationHeader(int page)
    {
        fillWhite();
        pageNumber(page);
        if (m_hasLogo) {
            if (!m_logoError.isEmpty())
                logoErrorBox(m_logoError);
            else
                m_p.drawImage(m_g.logo_box.topLeft(), m_logo);
        }
        m_p.setPen(QPen(Qt::black, 2));
        m_p.drawLine(QPoint(m_g.x0, m_g.rule_y), QPoint(m_g.x0 + m_g.W, m_g.rule_y));
        if (!m_title.isEmpty()) {
            m_p.setFont(m_titleFont);
            m_p.setPen(Qt::black);
            const int w = QFontMetrics(m_titleFont, m_p.device()).horizontalAdvance(m_title);
            m_p.drawText(QPoint(m_g.x0 + (m_g.W - w) / 2, m_g.number_baseline), m_title);
        }
    }

private:
    void prepareLogo(const QImage &logo)
    {
        m_hasLogo = !logo.isNull();
        if (!m_hasLogo) return;
        try {
            const QSize box = m_g.logo_box.size();
            m_logo = (logo.width() > box.width() || logo.height() > box.height())
                         ? logo.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                         : logo;
            if (m_logo.isNull()) m_logoError = QStringLiteral("the image cannot be scaled");
        } catch (const std::exception &e) {
            m_logoError = QString::fromLocal8Bit(e.what());
        }
    }

    void logoErrorBox(const QString &error)
    {
        m_p.setPen(QPen(Qt::blue, 2));
        m_p.setBrush(Qt::NoBrush);
        m_p.drawRect(QRect(m_g.logo_box.topLeft(), QSize(120, 60)));
        m_p.setFont(print_font(8));
        m_p.drawText(QPoint(m_g.x0 + 10, m_g.m + 75), QStringLiteral("Logo error: ") + error.left(20));
    }

    QPainter &m_p;
    const PageGeometry &m_g;
    int m_total;
    QFont m_numberFont;
    QFont m_titleFont;
    QString m_title;
    bool m_hasLogo = false;
    QImage m_logo;
    QString m_logoError;
};

// A row ready for the page: its JPEG data when the PDF takes it as it is, else the picture
// (JPEG-compressed and decoded again) for the PDF engine to compress; both null: left out.
struct PreparedRow
{
    QByteArray jpeg;
    QSize size;
    QImage picture;
};

// One row picture being prepared on a worker thread.
struct PendingRow
{
    int index = 0;
    std::future<PreparedRow> prepared;
};

PreparedRow prepareRow(const std::function<QImage()> &draw, const QSize &paper, bool keepJpeg)
{
    QImage picture = draw ? draw() : QImage();
    if (picture.isNull()) return {};
    if (!keepJpeg) {
        QImage shown = paper_row_picture(picture, paper);
        const QSize size = shown.size();
        return {{}, size, std::move(shown)};
    }
    QImage scaled = paper_row_image(picture, paper);
    picture = QImage();
    QByteArray jpeg = row_jpeg(scaled);
    if (jpeg.isEmpty()) return {{}, scaled.size(), scaled}; // no JPEG support: the plain picture
    return {std::move(jpeg), scaled.size(), {}};
}

std::future<PreparedRow> prepareAsync(QThreadPool &pool, std::function<QImage()> draw, QSize paper,
                                      bool keepJpeg)
{
    auto promise = std::make_shared<std::promise<PreparedRow>>();
    std::future<PreparedRow> f = promise->get_future();
    pool.start([promise, draw = std::move(draw), paper, keepJpeg] {
        try {
            promise->set_value(prepareRow(draw, paper, keepJpeg));
        } catch (...) {
            promise->set_exception(std::current_exception());
        }
    });
    return f;
}

} // namespace

std::function<QImage()> PrintSource::row_drawing(int i)
{
    QImage picture = row_picture(i);
    return [picture = std::move(picture)] { return picture; };
}

QFont print_font(int pointSize)
{
    QFont f(QStringLiteral("Segoe UI"), pointSize);
    // Metric-compatible stand-ins where the font is not installed (set-up installs Liberation).
    f.setFamilies({QStringLiteral("Segoe UI"), QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
    return f;
}

int count_pdf_pages(const PdfJob &job, PrintSource &source)
{
    QImage header, title;
    QVector<QSize> sizes;
    return planOf(geometryOf(job), source, &header, &title, &sizes).pages;
}

PdfOutcome compose_pdf(const PdfJob &job, PrintSource &source, const PdfProgress &progress)
{
    using Kind = PdfOutcome::Kind;
    AtomicFileWriter out(job.path);
    if (const auto err = out.open()) return {Kind::OpenFailed, *err, 0};

    // The rows' JPEG data goes into the file as the workers made it, when this Qt allows.
    const bool keepJpeg = PdfJpegSplicer::works();
    PdfJpegSplicer splicer(out.device());
    splicer.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    QPdfWriter writer(&splicer);
    if (!setUpWriter(writer, job)) return {Kind::Failed, QStringLiteral("page layout refused"), 0};
    const PageGeometry g = geometryOf(job);

    // Three stages run side by side: the calling thread records the rows (the sheet's widgets
    // live there), a pool rasterises them at the print resolution and compresses them, and one
    // writer thread places them in the PDF in sheet order. A window of a few rows per worker
    // bounds the memory held, whatever the note count (a row at the print resolution is some
    // megabytes before compression).
    // The pool does nearly all the work: recording and placing the rows take a fraction of it,
    // so the calling thread and the writer share one core between them.
    QThreadPool pool;
    pool.setMaxThreadCount(std::clamp(QThread::idealThreadCount() - 1, 1, 6));
    const int window = 2 * pool.maxThreadCount() + 2;

    std::mutex mutex;
    std::condition_variable changed;
    std::deque<PendingRow> pending;
    bool producerDone = false;
    bool writerDone = false;
    std::exception_ptr writerError;
    std::atomic<int> drawn{0};
    std::atomic<bool> cancelled{false};

    PdfOutcome result{Kind::Written, {}, 0};
    QImage header, title;
    QVector<QSize> sizes;
    PagePlan plan;
    try {
        plan = planOf(g, source, &header, &title, &sizes);
    } catch (const std::exception &e) {
        return {Kind::Failed, QString::fromLocal8Bit(e.what()), 0};
    } catch (...) {
        return {Kind::Failed, QStringLiteral("unknown failure"), 0};
    }
    result.pages = plan.pages;
    const int total = int(plan.rows.size());

    const auto writeAll = [&] {
        QPainter p;
        try {
            if (!p.begin(&writer)) throw std::runtime_error("cannot start painting on the PDF");
            PageDrawer pages(p, g, job, plan.pages);
            pages.fillWhite();
            p.setRenderHint(QPainter::SmoothPixmapTransform, true);
            if (!plan.header.isEmpty())
                p.drawImage(
                    QRect(QPoint(g.x0 + (g.W - plan.header.width()) / 2, plan.header_top), plan.header),
                    header);
            if (!plan.title.isEmpty())
                p.drawImage(QRect(QPoint(g.x0 + (g.W - plan.title.width()) / 2, plan.title_top), plan.title),
                            title);
            pages.pageNumber(1);
            int page = 1;
            for (;;) {
                PendingRow row;
                {
                    std::unique_lock<std::mutex> lock(mutex);
                    changed.wait(lock, [&] { return !pending.empty() || producerDone || cancelled; });
                    if (cancelled || pending.empty()) break;
                    row = std::move(pending.front());
                    pending.pop_front();
                }
                changed.notify_all();
                const PreparedRow prepared = row.prepared.get(); // rethrows a worker's failure
                const PagePlan::Row &r = plan.rows[row.index];
                if (!prepared.size.isEmpty()) {
                    while (page < r.page) {
                        if (!writer.newPage()) throw std::runtime_error("cannot start a new page");
                        pages.continuationHeader(++page);
                    }
                    const QRect box(QPoint(g.x0 + (g.W - prepared.size.width()) / 2, r.top), prepared.size);
                    if (!prepared.jpeg.isEmpty()) {
                        splicer.begin_image(prepared.jpeg, prepared.size);
                        p.drawImage(box, PdfJpegSplicer::stand_in());
                        if (!splicer.end_image()) throw std::runtime_error("cannot place a row picture");
                    } else {
                        p.drawImage(box.topLeft(), prepared.picture);
                    }
                }
                ++drawn;
            }
        } catch (...) {
            writerError = std::current_exception();
        }
        if (p.isActive()) { // the painter is ended however the composition ends
            if (keepJpeg) splicer.begin_tail();
            p.end();
            if (keepJpeg && !splicer.end_tail() && !writerError)
                writerError = std::make_exception_ptr(std::runtime_error("cannot finish the PDF file"));
        }
        {
            const std::lock_guard<std::mutex> lock(mutex);
            writerDone = true;
        }
        changed.notify_all();
    };
    // Qt 6 renders text in any thread, so the writer may draw the page texts.
    std::thread writerThread(writeAll);

    const auto report = [&] {
        if (progress && !cancelled && !progress(drawn, total)) {
            cancelled = true;
            changed.notify_all();
        }
    };
    try {
        report();
        for (int i = 0; i < total && !cancelled; ++i) {
            std::function<QImage()> draw;
            if (!plan.rows[i].size.isEmpty()) draw = source.row_drawing(i);
            std::future<PreparedRow> prepared =
                prepareAsync(pool, std::move(draw), plan.rows[i].size, keepJpeg);
            {
                std::unique_lock<std::mutex> lock(mutex);
                changed.wait(lock, [&] { return int(pending.size()) < window || writerDone; });
                if (writerDone) break;
                pending.push_back({i, std::move(prepared)});
            }
            changed.notify_all();
            report();
        }
    } catch (const std::exception &e) {
        result = {Kind::Failed, QString::fromLocal8Bit(e.what()), result.pages};
        cancelled = true;
    } catch (...) {
        result = {Kind::Failed, QStringLiteral("unknown failure"), result.pages};
        cancelled = true;
    }
    {
        const std::lock_guard<std::mutex> lock(mutex);
        producerDone = true;
    }
    changed.notify_all();
    // Keep the progress box answering until the last row is written.
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mutex);
            if (changed.wait_for(lock, std::chrono::milliseconds(40), [&] { return writerDone; })) break;
        }
        report();
    }
    writerThread.join();
    pool.waitForDone();

    if (result.kind != Kind::Failed && writerError) {
        try {
            std::rethrow_exception(writerError);
        } catch (const std::exception &e) {
            result = {Kind::Failed, QString::fromLocal8Bit(e.what()), result.pages};
        } catch (...) {
            result = {Kind::Failed, QStringLiteral("unknown failure"), result.pages};
        }
    }
    if (result.kind == Kind::Failed) {
        // A write refused by the file (no space, a size limit) is the cause of whatever the
        // writer ran into next: say that.
        if (!out.reason().isEmpty()) result.error = out.errorText();
        out.cancel();
        return result;
    }
    // A cancel that comes while the last rows are written still counts: the file is not kept.
    if (!cancelled && progress && !progress(total, total)) cancelled = true;
    if (cancelled) {
        out.cancel();
        return {Kind::Cancelled, {}, result.pages};
    }
    if (const auto err = out.commit()) return {Kind::Failed, *err, result.pages};
    return result;
}

} // namespace vexa
