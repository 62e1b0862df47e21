#pragma once

#include <QString>

namespace vexa {

// File-name slug of a roadbook title: trimmed, lower case, every run of characters other than
// a-z and 0-9 (accented letters included) turned into one hyphen, hyphens stripped from both
// ends; "roadbook" when nothing is left.
QString _slug(const QString &text);

} // namespace vexa
