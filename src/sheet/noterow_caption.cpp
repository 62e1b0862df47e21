/*
 * Makes characters the font cannot draw vanish from a text block, without changing the text
 * itself.
 */
#include "sheet/noterow_caption.h"

#include "common/drawabletext.h"

#include <QFontMetricsF>
#include <QTextDocument>

namespace vexa {

void UndrawableCharacters::highlightBlock(const QString &text)
{
    const QFont font = document()->defaultFont();
    const QList<TextRange> ranges = undrawable_ranges(text, font);
    if (ranges.isEmpty()) return;
    const QFontMetricsF fm(font);
    for (const TextRange &r : ranges) {
        // One glyph per code point: each box is drawn clear and its advance taken back.
        for (qsizetype i = r.start; i < r.start + r.length;) {
            // A surrogate pair is one glyph over two units, so it is measured and stepped over
            // whole.
            const qsizetype len = text.at(i).isHighSurrogate() && i + 1 < r.start + r.length ? 2 : 1;
            QTextCharFormat hidden;
            hidden.setForeground(Qt::transparent);
            hidden.setFontLetterSpacingType(QFont::AbsoluteSpacing);
            // A box 9 px wide gets -9 px spacing, so the next character starts where the box did.
            hidden.setFontLetterSpacing(-fm.horizontalAdvance(text.mid(i, len)));
            setFormat(int(i), int(len), hidden);
            i += len;
        }
    }
}

} // namespace vexa
