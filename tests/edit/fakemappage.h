#pragma once

// A map page double: records every request in order and answers only when the test delivers,
// so a test can change the track between a request and its answer, as the real page allows.

#include "map/mappage.h"

#include <QJsonArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

namespace vexa::test {

class FakeMapPage : public MapPage
{
public:
    struct Request
    {
        QString kind; // "call", "run", "selected", or "owner" for the owner's own steps
        QString what; // function name or script text
        QJsonArray args;
    };

    QList<Request> log;
    QList<std::optional<int>> selections; // answers to selectedIndex; none left: nothing selected
    // Answers by function name (call) or by a text the script contains (run), taken in order;
    // none left: null.
    QList<QPair<QString, QVariant>> answers;

    void answer(const QString &key, const QVariant &value) { answers.append({key, value}); }

    void call(const QString &function, const QJsonArray &args, Callback done) override
    {
        log.append({QStringLiteral("call"), function, args});
        if (done) m_pending.append([this, function, done] { done(take(function, true)); });
    }
    void run(const QString &script, Callback done) override
    {
        log.append({QStringLiteral("run"), script, {}});
        if (done) m_pending.append([this, script, done] { done(take(script, false)); });
    }
    void selectedIndex(std::function<void(std::optional<int>)> done) override
    {
        log.append({QStringLiteral("selected"), QString(), {}});
        m_pending.append(
            [this, done] { done(selections.isEmpty() ? std::nullopt : selections.takeFirst()); });
    }

    // Answers every outstanding request, and those they issue, in order.
    void deliver()
    {
        while (!m_pending.isEmpty())
            m_pending.takeFirst()();
    }
    // Answers only the oldest outstanding request.
    void deliverNext()
    {
        if (!m_pending.isEmpty()) m_pending.takeFirst()();
    }
    int pending() const { return int(m_pending.size()); }

    // Requests whose function name or script contains `what`.
    int count(const QString &kind, const QString &what = QString()) const
    {
        return int(std::count_if(log.cbegin(), log.cend(),
                                 [&](const Request &r) { return r.kind == kind && r.what.contains(what); }));
    }
    int indexOf(const QString &kind, const QString &what, int from = 0) const
    {
        for (int k = from; k < log.size(); ++k)
            if (log[k].kind == kind && log[k].what.contains(what)) return k;
        return -1;
    }

private:
    QVariant take(const QString &request, bool byName)
    {
        for (qsizetype k = 0; k < answers.size(); ++k) {
            const QString &key = answers[k].first;
            if (byName ? request == key : request.contains(key)) return answers.takeAt(k).second;
        }
        return QVariant::fromValue(nullptr);
    }

    QList<std::function<void()>> m_pending;
};

} // namespace vexa::test
