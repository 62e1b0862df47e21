#pragma once

#include "map/mappage.h"

#include <QStringList>

#include <optional>

namespace vexa::test {

// The map page as the sheet sees it: a selected index to answer with, and the scripts and
// calls the sheet sent.
class FakeMapPage : public MapPage
{
public:
    std::optional<int> selected;
    QStringList scripts;
    QStringList calls;
    int selectionReads = 0;

    void call(const QString &function, const QJsonArray &, Callback done) override
    {
        calls.append(function);
        if (done) done(QVariant());
    }
    void run(const QString &script, Callback done) override
    {
        scripts.append(script);
        if (done) done(QVariant());
    }
    void selectedIndex(std::function<void(std::optional<int>)> done) override
    {
        ++selectionReads;
        done(selected);
    }
};

} // namespace vexa::test
