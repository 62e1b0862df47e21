/*
 * Finds the parts of a text that would come out as empty boxes in a font, and strips them.
 * drawable_text() cuts the ranges that undrawable_ranges() collects cluster by cluster, and that
 * in turn asks font_draws() about the code points that are not invisible by nature. A trial layout
 * answers the first question about a code point in a face; the answer then sits in a mutex-guarded
 * cache shared by all threads.
 */
#include "common/drawabletext.h"

#include <QGlyphRun>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QTextBoundaryFinder>
#include <QTextLayout>

namespace vexa {

namespace {

// Invisible by nature: joiners, variation selectors, tags. The shaper never draws them as
// boxes, so they are judged by the cluster they belong to.
bool defaultIgnorable(char32_t c)
{
    return c == 0x00AD || c == 0x034F || c == 0x061C || (c >= 0x115F && c <= 0x1160) || (c >= 0x17B4 && c <= 0x17B5) ||
           (c >= 0x180B && c <= 0x180F) || (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2060 && c <= 0x206F) || c == 0x3164 || (c >= 0xFE00 && c <= 0xFE0F) || c == 0xFEFF ||
           c == 0xFFA0 || (c >= 0xFFF0 && c <= 0xFFF8) || (c >= 0x1BCA0 && c <= 0x1BCA3) ||
           (c >= 0x1D173 && c <= 0x1D17A) || (c >= 0xE0000 && c <= 0xE0FFF);
}

bool layoutDraws(const QFont &font, char32_t ucs4)
{
    const QString s = QString::fromUcs4(&ucs4, 1);
    QTextLayout layout(s, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    // Glyph 0 is the font's "missing" box: what is left when no fallback had the character.
    for (const QGlyphRun &run : layout.glyphRuns())
        for (const quint32 g : run.glyphIndexes())
            if (g == 0) return false;
    return true;
}

} // namespace

bool font_draws(const QFont &font, char32_t ucs4)
{
    if (ucs4 >= 0x20 && ucs4 < 0x7F) return true; // every font and fallback has these
    // Coverage does not depend on the size: one entry per face.
    QFont face = font;
    face.setPixelSize(16);
    const QString key = face.key();
    static QMutex mutex;
    static QHash<QString, QHash<char32_t, bool>> cache;
    {
        // Held only for the lookup, not while shaping below: two threads may both lay out the same
        // code point, and then store the same answer.
        const QMutexLocker lock(&mutex);
        const auto f = cache.constFind(key);
        if (f != cache.constEnd()) {
            const auto c = f->constFind(ucs4);
            if (c != f->constEnd()) return *c;
        }
    }
    const bool draws = layoutDraws(face, ucs4);
    const QMutexLocker lock(&mutex);
    cache[key].insert(ucs4, draws);
    return draws;
}

QList<TextRange> undrawable_ranges(const QString &text, const QFont &font)
{
    QList<TextRange> out;
    // Joins ranges that touch: {3, 2} followed by {5, 1} becomes {3, 3}. Ranges are added in
    // ascending order, which drawable_text() needs to copy the gaps between them.
    const auto add = [&out](qsizetype start, qsizetype length) {
        if (!out.isEmpty() && out.last().start + out.last().length == start)
            out.last().length += length;
        else
            out.append({start, length});
    };
    bool plain = true;
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() >= 0x7F) {
            plain = false;
            break;
        }
    if (plain) return out;

    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = clusters.toNextBoundary();
        // toNextBoundary() gives -1 when it finds no further boundary; taking the rest as one
        // cluster keeps the loop moving.
        if (end <= start) end = text.size();
        // The cluster's undrawable code points, and whether anything visible stays.
        QList<TextRange> missing;
        bool visibleLeft = false;
        for (qsizetype i = start; i < end;) {
            // A surrogate without its partner counts as a code point of its own, one unit long.
            const qsizetype len = text.at(i).isHighSurrogate() && i + 1 < end && text.at(i + 1).isLowSurrogate() ? 2 : 1;
            const char32_t c = len == 2 ? QChar::surrogateToUcs4(text.at(i), text.at(i + 1)) : text.at(i).unicode();
            if (!defaultIgnorable(c)) {
                if (font_draws(font, c))
                    visibleLeft = true;
                else
                    missing.append({i, len});
            }
            i += len;
        }
        // A cluster of ignorable characters alone has nothing missing, so it stays. Where
        // undrawable code points go and nothing visible remains, the joiners go with them.
        if (!missing.isEmpty()) {
            if (!visibleLeft) {
                add(start, end - start);
            } else {
                for (const TextRange &r : missing)
                    add(r.start, r.length);
            }
        }
        start = end;
    }
    return out;
}

QString drawable_text(const QString &text, const QFont &font, int *removed)
{
    const QList<TextRange> ranges = undrawable_ranges(text, font);
    if (removed) *removed = 0;
    if (ranges.isEmpty()) return text;
    QString out;
    out.reserve(text.size());
    qsizetype from = 0;
    for (const TextRange &r : ranges) {
        out += QStringView(text).mid(from, r.start - from);
        // Counts code points, not UTF-16 units: a removed U+1F600 is two units long but adds 1.
        if (removed) *removed += int(QStringView(text).mid(r.start, r.length).toUcs4().size());
        from = r.start + r.length;
    }
    out += QStringView(text).mid(from);
    return out;
}

} // namespace vexa
