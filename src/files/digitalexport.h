#pragma once

#include <QString>
#include <QStringList>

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
    QString status;

    QString folder;  // the pack folder
    QString zipPath; // where the archive ended up
    int requested = 0;
    int copied = 0;
    int missing = 0;
    int rewritten = 0;
    QStringList missingNames; // sorted, all of them (the report lists the first 15)
};

// Builds the export pack for the reader app from the roadbook document saved at
// documentPath: the pack folder beside the chosen ZIP with "vexa.json" (icon paths rewritten
// to "icons/<name in lower case>") and the icon images found in searchDirs, then the ZIP.
ExportResult esporta_digitale(const QString &documentPath, ExportQuestions &questions,
                              const QStringList &searchDirs);

} // namespace vexa
