#pragma once

// What the file tests share: an icon library that finds nothing, and answers to the pack's
// questions that put the ZIP where the test says and say Yes to every question.

#include "files/digitalexport.h"
#include "sheet/iconlibrary.h"

namespace vexa::test {

inline const IconLibrary &noIcons()
{
    static const IconLibrary lib = IconLibrary::fromFolders({});
    return lib;
}

struct Answers : ExportQuestions
{
    QString zip;
    QString zipPath(const QString &, const QString &, const QString &) override { return zip; }
    bool yes(const QString &, const QString &) override { return true; }
};

} // namespace vexa::test
