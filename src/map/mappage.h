#pragma once

#include <QJsonArray>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

namespace vexa {

// What the program asks of the map page. The map bridge implements it over the web view;
// tests of the commands that talk to the page may use a double. Answers arrive later, on the
// GUI thread, in the callbacks.
class MapPage
{
public:
    using Callback = std::function<void(const QVariant &)>;
    virtual ~MapPage() = default;

    // Calls window.<function>(args...) on the page. Arguments travel as JSON, never as
    // spliced text, so no value can change what the script does.
    virtual void call(const QString &function, const QJsonArray &args = {}, Callback done = {}) = 0;
    // Runs one of the program's own fixed scripts (no outside text inside).
    virtual void run(const QString &script, Callback done = {}) = 0;
    // The index of the point selected on the map, read with up to 5 retries 60 ms apart;
    // nullopt when nothing usable is selected.
    virtual void selectedIndex(std::function<void(std::optional<int>)> done) = 0;
};

} // namespace vexa
