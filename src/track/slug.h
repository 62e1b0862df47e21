#pragma once

#include <QString>

namespace vexa {

// File-name slug of a title: trimmed, lower case, every run of characters other than a–z and
// 0–9 (accented letters included) made one hyphen, hyphens stripped from the ends;
// "roadbook" when nothing is left.
QString slug(const QString &text);

} // namespace vexa
