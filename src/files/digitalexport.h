#pragma once

#include "track/roadbookdocument.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>

namespace vexa {

// The questions the export pack asks on its way; the editor answers through its dialogs,
// vexa-cli from its arguments.
class ExportQuestions
{
public:
    virtual ~ExportQuestions() = default;
    // Save dialog for the ZIP; an empty text cancels.
    virtual QString zipPath(const QString &title, const QString &proposedPath, const QString &filter) = 0;
    // A Yes/No question; true for Yes.
    virtual bool yes(const QString &title, const QString &text) = 0;
};

struct ExportResult
{
    enum class Outcome
    {
        NotSaved,  // warning box: no saved document to export
        Cancelled, // the user stopped at a question; nothing to show
        Failed,    // warning box "Errore esportazione:" and the failure
        Done,      // information box with the report, then the status text
    };
    Outcome outcome = Outcome::Cancelled;
    QString title; // box title
    QString text;  // box text
    QString details; // every missing icon name, when the text lists only the first ones
    QString status;

    QString folder;  // the pack folder
    QString zipPath; // where the archive ended up
    int requested = 0;
    int copied = 0;
    int missing = 0;
    int rewritten = 0;
    QStringList missingNames; // all of them, sorted, then those left out (the report lists 15)
    int textsCut = 0;         // strings of the document cut to JSON_MAX_STRING_BYTES
};

// The reader app's copy of a roadbook document given as text: the image names its icons ask
// for (sorted, once each), the text of "vexa.json" with the icon paths rewritten, or the
// reason the document is refused.
struct PackDocument
{
    QStringList iconNames;     // one per lower-case name, its first spelling, sorted by it
    QStringList unusableNames; // icons left out: nothing usable in their name
    int rewritten = 0;
    QString title;
    std::string text;
    std::optional<QString> error;
};
PackDocument pack_document_from_bytes(const QByteArray &bytes);

// Builds the export pack for the reader app from the roadbook document saved at
// documentPath: the pack folder beside the chosen ZIP with "vexa.json" (icon paths rewritten
// to "icons/<name in lower case>") and the icon images found in searchDirs, then the ZIP.
ExportResult esporta_digitale(const QString &documentPath, ExportQuestions &questions,
                              const QStringList &searchDirs);
// The pack of a document: built from the file it was last opened from or saved to, so what
// the reader gets is what is on disk (an unsaved document gives NotSaved).
inline ExportResult esporta_digitale(const RoadbookDocument &document, ExportQuestions &questions,
                                     const QStringList &searchDirs)
{
    return esporta_digitale(document.last_roadbook_path, questions, searchDirs);
}

} // namespace vexa
