// helpdoc: turns a help guide written in Markdown into a PDF with Qt's own text document and
// PDF writer, at build time and without a display.
//   helpdoc IN.md OUT.pdf
// Pictures are looked up beside IN.md; each is drawn at most as wide as the text, and a
// picture taller than wide (a printed page) at most at 60 % of it. A heading never ends a page
// (it moves to the next one with its text), and a picture that would leave a page a third
// empty is drawn smaller to fit it.
#include "common/atomicfile.h"
#include "print/pdfcomposer.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QMap>
#include <QPageLayout>
#include <QPdfWriter>
#include <QScreen>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>
#include <QUrl>

#include <cstdio>
#include <optional>

namespace {

int fail(const QString &text)
{
    std::fprintf(stderr, "helpdoc: %s\n", qPrintable(text));
    return 1;
}

// Caps every picture's width at the text width (in the document's units, points here).
void fitPictures(QTextDocument &doc, const QString &folder, qreal textWidth)
{
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid() || !fragment.charFormat().isImageFormat()) continue;
            QTextImageFormat image = fragment.charFormat().toImageFormat();
            const QImage picture(QFileInfo(folder + QLatin1Char('/') + image.name()).absoluteFilePath());
            if (picture.isNull()) continue;
            const qreal cap = picture.height() > picture.width() ? textWidth * 0.6 : textWidth;
            const qreal width = std::min<qreal>(cap, picture.width());
            image.setWidth(width);
            image.setHeight(width * picture.height() / picture.width());
            QTextCursor cursor(&doc);
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            cursor.setCharFormat(image);
        }
    }
}

// Tables get room around their text and a thin rule.
void styleTables(QTextDocument &doc)
{
    for (QTextFrame *frame : doc.rootFrame()->childFrames()) {
        auto *table = qobject_cast<QTextTable *>(frame);
        if (!table) continue;
        QTextTableFormat format = table->format();
        format.setCellPadding(4);
        format.setCellSpacing(0);
        format.setBorder(0.5);
        format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        format.setBorderCollapse(true);
        format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
        table->setFormat(format);
    }
}

// Top of the first line of a block, in document coordinates: where the block shows on paper
// (a block pushed to the next page keeps its top on the page before).
qreal firstLineTop(const QTextDocument &doc, const QTextBlock &block)
{
    const QRectF box = doc.documentLayout()->blockBoundingRect(block);
    const QTextLayout *layout = block.layout();
    if (!layout || layout->lineCount() == 0) return box.top();
    return box.top() + layout->lineAt(0).y();
}

qreal lastLineBottom(const QTextDocument &doc, const QTextBlock &block)
{
    const QRectF box = doc.documentLayout()->blockBoundingRect(block);
    const QTextLayout *layout = block.layout();
    if (!layout || layout->lineCount() == 0) return box.bottom();
    const QTextLine last = layout->lineAt(layout->lineCount() - 1);
    return box.top() + last.y() + last.height();
}

int pageOf(qreal y, qreal pageHeight)
{
    return int(y / pageHeight);
}

bool isHeading(const QTextBlock &block)
{
    return block.blockFormat().headingLevel() > 0;
}

// The one picture a block holds, if it is a picture paragraph.
std::optional<QTextFragment> pictureOf(const QTextBlock &block)
{
    std::optional<QTextFragment> found;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment f = it.fragment();
        if (!f.isValid()) continue;
        if (f.charFormat().isImageFormat()) {
            found = f;
        } else if (!f.text().trimmed().isEmpty()) {
            return std::nullopt;
        }
    }
    return found;
}

// The next block in reading order that lies in the root frame (tables are skipped whole).
QTextBlock nextTopBlock(const QTextBlock &block)
{
    QTextBlock next = block.next();
    while (next.isValid() && QTextCursor(next).currentTable())
        next = next.next();
    return next;
}

// Lays the whole document out again: after an edit the layout redoes only a part at once and
// leaves the rest to idle time, which a tool without an event loop never has.
void relayout(QTextDocument &doc)
{
    const QSizeF size = doc.pageSize();
    doc.setPageSize(QSizeF());
    doc.setPageSize(size);
    (void)doc.documentLayout()->documentSize();
}

// One pass over the laid out pages; true when it changed the document (lay out again).
bool mendPages(QTextDocument &doc)
{
    const qreal page = doc.pageSize().height();
    for (QTextBlock block = doc.begin(); block.isValid(); block = nextTopBlock(block)) {
        if (QTextCursor(block).currentTable()) continue;
        const QTextBlock next = nextTopBlock(block);
        if (!next.isValid()) break;
        const int here = pageOf(firstLineTop(doc, block), page);
        const int there = pageOf(firstLineTop(doc, next), page);

        // A heading whose text starts on the next page goes there too, with the headings
        // right above it on the same page.
        if (isHeading(block) && there > here &&
            block.blockFormat().pageBreakPolicy() != QTextFormat::PageBreak_AlwaysBefore) {
            QTextBlock first = block;
            for (QTextBlock prev = first.previous();
                 prev.isValid() && isHeading(prev) && pageOf(firstLineTop(doc, prev), page) == here;
                 prev = prev.previous())
                first = prev;
            QTextBlockFormat format = first.blockFormat();
            format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
            QTextCursor(first).setBlockFormat(format);
            return true;
        }

        // A picture that moved to the next page and left this one a third empty is drawn
        // smaller to fit, down to half its size.
        const auto picture = pictureOf(next);
        if (picture && there > here) {
            const qreal used = lastLineBottom(doc, block) - here * page;
            const qreal room = page - used - 24; // its paragraph spacing
            QTextImageFormat image = picture->charFormat().toImageFormat();
            if (used < page * 2 / 3 && room > 0 && room >= image.height() * 0.5 && room < image.height()) {
                const qreal scale = room / image.height();
                image.setWidth(image.width() * scale);
                image.setHeight(image.height() * scale);
                QTextCursor cursor(&doc);
                cursor.setPosition(picture->position());
                cursor.setPosition(picture->position() + picture->length(), QTextCursor::KeepAnchor);
                cursor.setCharFormat(image);
                return true;
            }
        }
    }
    return false;
}

// Pages (but the last) filled less than two thirds, to warn about at build time.
QList<int> shortPages(const QTextDocument &doc)
{
    const qreal page = doc.pageSize().height();
    QMap<int, qreal> bottom;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        const QTextLayout *layout = block.layout();
        const QRectF box = doc.documentLayout()->blockBoundingRect(block);
        for (int i = 0; layout && i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            const qreal top = box.top() + line.y();
            const int p = pageOf(top, page);
            bottom[p] = std::max(bottom.value(p), top + line.height() - p * page);
        }
    }
    QList<int> out;
    const int last = bottom.isEmpty() ? 0 : bottom.lastKey();
    for (auto it = bottom.cbegin(); it != bottom.cend(); ++it)
        if (it.key() < last && it.value() < page * 2 / 3) out << it.key() + 1;
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    vexa::ignore_file_size_signal(); // a file-size limit is a write error
    // Build machines have no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3) return fail(QStringLiteral("usage: helpdoc IN.md OUT.pdf"));

    QFile in(args[1]);
    if (!in.open(QIODevice::ReadOnly)) return fail(args[1] + QStringLiteral(": ") + in.errorString());
    const QString folder = QFileInfo(args[1]).absolutePath();

    QTextDocument doc;
    doc.setDefaultFont(vexa::print_font(11));
    doc.setBaseUrl(QUrl::fromLocalFile(folder + QLatin1Char('/')));
    doc.setDefaultStyleSheet(QStringLiteral("h1 { color: #1d2b3a; } h2 { color: #c2410c; }"));
    doc.setMarkdown(QString::fromUtf8(in.readAll()));

    // A4 with 18 mm margins. The document lays out in pixels of the screen's logical
    // resolution, which print() scales to the paper; point sizes then print true to size.
    const QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(18, 18, 18, 18),
                             QPageLayout::Millimeter);
    const qreal dpi =
        QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->logicalDotsPerInch() : 96;
    const QRectF text(QPointF(), layout.paintRect(QPageLayout::Point).size() * (dpi / 72.0));
    doc.setPageSize(text.size());
    fitPictures(doc, folder, text.width() - 2 * doc.documentMargin());
    styleTables(doc);
    for (int pass = 0; pass < 100 && mendPages(doc); ++pass)
        relayout(doc);
    for (const int p : shortPages(doc))
        std::fprintf(stderr, "helpdoc: %s: page %d is less than two thirds full\n", qPrintable(args[1]), p);

    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setPageLayout(layout);
        writer.setResolution(300);
        writer.setCreator(QStringLiteral("Vexa Editor"));
        writer.setTitle(doc.toPlainText().section(QLatin1Char('\n'), 0, 0));
        doc.print(&writer);
    }
    if (const auto err = vexa::write_file_atomically(args[2], bytes))
        return fail(args[2] + QStringLiteral(": ") + *err);
    return 0;
}
