#pragma once

#include <QString>

namespace vexa {

// A roadbook title still holding the Italian placeholder wording ("Inserire un nome ...").
bool is_placeholder_title(const QString &title);

// The file name the save dialog proposes: the title, else the source file name, else
// "roadbook", with ".pdf". Characters no file name may hold become '_'.
QString proposed_pdf_name(const QString &title, const QString &gpxName);

// The path the save dialog starts at: the proposed name in the folder of the roadbook last
// opened or saved, or in the current working folder when there is none.
QString proposed_pdf_path(const QString &title, const QString &gpxName, const QString &lastRoadbookPath);

// A chosen name not ending in ".pdf" (any case) gets ".pdf" appended.
QString with_pdf_extension(const QString &path);

} // namespace vexa
