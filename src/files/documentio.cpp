/*
 * Moves a roadbook between disk and the in-memory document. Opening reads the file into a separate
 * result and touches the document only once that succeeded. Saving marks the document as saved
 * only after the write reported success.
 */
#include "files/documentio.h"

#include <QFileInfo>

namespace vexa {

OpenedRoadbook open_document(RoadbookDocument &document, const QString &path, const IconLibrary &icons)
{
    OpenedRoadbook r = open_roadbook_file(path, icons);
    if (r.outcome != OpenedRoadbook::Outcome::Opened) return r;
    take_opened_roadbook(document, r, path);
    // Follows the replacement, which carries no logo of its own.
    document.setLogoPath(r.logo_path);
    return r;
}

void take_opened_roadbook(RoadbookDocument &document, OpenedRoadbook &r, const QString &path)
{
    RoadbookDocument::Replacement what;
    what.sourceName = document.nome_file_gpx;
    what.title = r.title;
    what.roadbookPath = path;
    what.roadbookLoaded = true;
    document.replace(std::move(r.track), what);
}

RoadbookMeta document_meta(const RoadbookDocument &document)
{
    RoadbookMeta meta{document.titolo.trimmed(), {}};
    // Trimming only decides whether there is a logo; the path itself is made absolute as it
    // stands.
    if (!document.logo_path.trimmed().isEmpty()) meta.logo_path = QFileInfo(document.logo_path).absoluteFilePath();
    return meta;
}

SaveResult save_document(RoadbookDocument &document, const QString &path, const IconLibrary &icons)
{
    const SaveResult r = save_roadbook_file(path, document.database_traccia, document_meta(document), icons);
    if (r.ok) document.markSaved(path);
    return r;
}

} // namespace vexa
