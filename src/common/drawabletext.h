#pragma once

#include <QFont>
#include <QList>
#include <QString>

namespace vexa {

// Whether `font`, or one of the fallback fonts the font engine takes for it, has a glyph for
// the code point. Answers are kept per font and code point, for every thread.
bool font_draws(const QFont &font, char32_t ucs4);

// The parts of `text` (UTF-16 start and length, in order) that no installed font can draw:
// drawn, each would be an empty box. A grapheme cluster loses only its undrawable code
// points, and goes whole when nothing visible of it is left (a joiner or variation selector
// alone), so emoji with modifiers and joined sequences stay as they are.
struct TextRange
{
    qsizetype start = 0;
    qsizetype length = 0;
};
QList<TextRange> undrawable_ranges(const QString &text, const QFont &font);

// `text` without those parts; `removed` counts the code points left out.
QString drawable_text(const QString &text, const QFont &font, int *removed = nullptr);

} // namespace vexa
