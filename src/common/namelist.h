#pragma once

#include <QString>
#include <QStringList>

namespace vexa {

// Boxes that list names keep to a height that fits the screen: at most this many names in the
// box's text, the whole list in its details.
constexpr int LISTED_NAMES_MAX = 15;

struct ListedNames
{
    QString text;    // the names one per line; past the first `max`, a last line "… (+N)"
    QString details; // every name one per line when some were left out of `text`, else empty
};

ListedNames list_names(const QStringList &names, int max = LISTED_NAMES_MAX);

} // namespace vexa
