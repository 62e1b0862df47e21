/*
 * Proposes a file name and folder for saving the PDF, with fallbacks where title, source name or
 * last path is empty, and recognises a title still holding the placeholder text.
 */
#include "print/pdfnames.h"

#include <QDir>
#include <QFileInfo>

namespace vexa {

bool is_placeholder_title(const QString &title)
{
    return title.toLower().contains(QStringLiteral("inserire un nome"));
}

QString proposed_pdf_name(const QString &title, const QString &gpxName)
{
    QString base = title;
    if (base.isEmpty()) base = gpxName;
    if (base.isEmpty()) base = QStringLiteral("roadbook");
    // A title like "Rally 2026/27" must not name a folder that does not exist.
    static const QString forbidden = QStringLiteral("/\\:*?\"<>|");
    // Replaces character for character, control characters included: "Rally 2026/27" is proposed
    // as "Rally 2026_27.pdf".
    for (QChar &c : base)
        if (forbidden.contains(c) || c.unicode() < 0x20) c = QLatin1Char('_');
    return base + QStringLiteral(".pdf");
}

QString proposed_pdf_path(const QString &title, const QString &gpxName, const QString &lastRoadbookPath)
{
    const QString folder =
        lastRoadbookPath.isEmpty() ? QDir::currentPath() : QFileInfo(lastRoadbookPath).absolutePath();
    return QDir(folder).filePath(proposed_pdf_name(title, gpxName));
}

QString with_pdf_extension(const QString &path)
{
    if (path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) return path;
    return path + QStringLiteral(".pdf");
}

} // namespace vexa
