#pragma once

#include "track/trackpoint.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

// The program's side of a track section correction: what the page's answers mean, and the
// checked application of a result. The page draws and reshapes; the track changes only here.
namespace vexa::trackcorrection {

struct Answer
{
    enum class Kind
    {
        Unusable, // not text holding a JSON object: the page cannot correct
        Stage,    // still under way; `stage` is a label key
        Result,   // ended with new positions in `object`
        Ended     // ended without a result (cancelled or anything else)
    };
    Kind kind = Kind::Unusable;
    QString stage;
    QJsonObject object;
};

// Reads one answer of the page's poll; `stageKeys` are the label keys a stage may name.
Answer classify(const QVariant &answer, const QStringList &stageKeys);

struct Applied
{
    bool changed = false;            // some point took a new position
    std::optional<int> scrollTarget; // the guide point, when anything changed
};

// Moves the points strictly between the two fixed points to the result's positions. A result
// that does not fit the track (indices, pair form, coordinate range) changes nothing, silently.
// Moved notes get their header CAPs recomputed, and so does the note before each.
Applied apply(Track &track, const QJsonObject &result);

} // namespace vexa::trackcorrection
