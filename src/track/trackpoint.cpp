/*
 * Gives access to a point's optional note content, which is created only when written, and reads
 * loosely typed record values as positive note numbers.
 */
#include "track/trackpoint.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vexa {

NoteContent &TrackPoint::note()
{
    if (!content)
        content = std::make_shared<NoteContent>();
    return *content;
}

const NoteContent &TrackPoint::noteView() const
{
    static const NoteContent empty;
    return content ? *content : empty;
}

TrackPoint TrackPoint::detached() const
{
    TrackPoint copy = *this;
    // Copying the point copies only the pointer; without this, edits to either would show in both.
    if (content)
        copy.content = std::make_shared<NoteContent>(*content);
    return copy;
}

QVariant nullValue()
{
    return QVariant::fromValue(nullptr);
}

std::optional<int> positiveNumber(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    double d = 0.0;
    bool ok = false;
    switch (value.typeId()) {
    case QMetaType::Bool:
        return std::nullopt;
    case QMetaType::QString:
        d = value.toString().trimmed().toDouble(&ok);
        break;
    default:
        d = value.toDouble(&ok);
        break;
    }
    if (!ok || !std::isfinite(d) || d <= 0.0)
        return std::nullopt;
    // Only "greater than 0" matters to callers; clamp so a huge number stays a valid int.
    if (d >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    // Fractions are cut, 2.9 to 2, but 0.4 would become 0, so it is raised to 1.
    return std::max(1, static_cast<int>(d));
}

} // namespace vexa
