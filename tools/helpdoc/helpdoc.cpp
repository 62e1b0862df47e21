// helpdoc: turns a help guide written in Markdown into a PDF with Qt's own text document and
// PDF writer, at build time and without a display.
//   helpdoc IN.md OUT.pdf
// Pictures are looked up beside IN.md; each is drawn at most as wide as the text, and a
// picture taller than wide (a printed page) at most at 60 % of it.
#include "common/atomicfile.h"
#include "print/pdfcomposer.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPdfWriter>
#include <QScreen>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QUrl>

#include <cstdio>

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
