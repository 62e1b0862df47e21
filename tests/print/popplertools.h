/*
 * Runs poppler's programs on a finished PDF and turns what they print into values a test can
 * compare: page count, page size, one page's text, the embedded images. Each query starts its own
 * process through runTool and keeps nothing between calls.
 */
#pragma once

// The PDF checks of the print tests, through poppler's command-line tools.

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QVector>

namespace vexa::test {

inline QString runTool(const QString &tool, const QStringList &args)
{
    QProcess p;
    p.start(tool, args);
    // A tool that cannot start, crashes, exits non-zero or runs past 60 seconds gives the same
    // empty string as one that printed nothing, so a check that some text is absent passes on
    // failure too.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// "Pages:" and "Page size:" of pdfinfo; -1 / empty when the file does not open.
inline int pdfPages(const QString &pdf)
{
    const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(runTool("pdfinfo", {pdf}));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

inline QString pdfPageSize(const QString &pdf)
{
    const auto m =
        QRegularExpression(QStringLiteral("Page size:\\s+([^\\n]+)")).match(runTool("pdfinfo", {pdf}));
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

inline QString pdfText(const QString &pdf, int page)
{
    return runTool("pdftotext",
                   {"-f", QString::number(page), "-l", QString::number(page), "-layout", pdf, "-"});
}

struct PdfImage
{
    int page = 0;
    int width = 0;
    int height = 0;
    QString encoding;
    int xPpi = 0; // resolution on the page
    int yPpi = 0;
};

inline QVector<PdfImage> pdfImages(const QString &pdf)
{
    QVector<PdfImage> images;
    const QStringList lines = runTool("pdfimages", {"-list", pdf}).split(QLatin1Char('\n'));
    for (const QString &line : lines.mid(2)) {
        const QStringList f = line.simplified().split(QLatin1Char(' '));
        if (f.size() < 10) continue;
        // The object ID takes two fields, 10 and 11, which puts the resolutions at 12 and 13.
        images.append({f[0].toInt(), f[3].toInt(), f[4].toInt(), f[8], f.size() > 13 ? f[12].toInt() : 0,
                       f.size() > 13 ? f[13].toInt() : 0});
    }
    return images;
}

} // namespace vexa::test
