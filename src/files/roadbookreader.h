#pragma once

#include "sheet/iconlibrary.h"
#include "track/racechecks.h"
#include "track/trackpoint.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <optional>

namespace vexa {

// A roadbook document read back into a track. Nothing here touches the window: the editor
// applies the result, vexa-cli prints it.
struct OpenedRoadbook
{
    enum class Outcome
    {
        Opened,  // track and title ready; status is the timed "Opened: … | Notes: …" text
        NoTrack, // the document holds no usable point; status "Roadbook senza traccia."
        Failed,  // unreadable, not JSON or not an object; status is error.open
    };
    Outcome outcome = Outcome::Failed;
    QString status;
    Track track;
    QString title;     // titolo, else title, else the file name without its extension
    QString logo_path; // meta's logo path as written (may be blank)
    int note_totali = 0;
    // Race data members that broke their rule and were left out, by the note's track index;
    // the status names them.
    QList<RaceReadIssue> race_dropped;
    int captionControlsRemoved = 0; // left out of the captions (the status says how many)
    int longTextsCut = 0;           // texts cut to JSON_MAX_STRING_BYTES (the status says how many)
};

// Reads document text; `path` names the file for the title fallback and the status text.
OpenedRoadbook read_roadbook(const QByteArray &bytes, const QString &path, const IconLibrary &icons);
OpenedRoadbook open_roadbook_file(const QString &path, const IconLibrary &icons);

// Points whose `waypoint_nota` is a non-zero number.
int count_numbered_notes(const Track &track);

// The header logo after an open: the document's logo when it names an image that loads, else
// the default logo; nullopt when neither loads (the logo stays as it was).
struct LogoChoice
{
    QString path;
    QImage image;
};
std::optional<LogoChoice> choose_logo(const QString &documentLogoPath, const QString &defaultLogoPath);

} // namespace vexa
