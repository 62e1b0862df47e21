/*
 * Edits a PDF byte stream on its way to the target: chosen image objects get ready-made JPEG data,
 * and the offsets at the end are moved to match. Bytes arrive in writeData, which forwards them at
 * once or, between a begin and an end call, collects them in m_held. end_image swaps the held
 * object and records through changed() how far later bytes have shifted; end_tail reads those
 * shifts back through mapped(). So each picture needs begin_image, drawing and end_image in that
 * order, and begin_tail and end_tail come last, around the painter's end.
 */
#include "print/pdfjpegsplicer.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>

#include <algorithm>

namespace vexa {

namespace {

// Includes the dictionary's closing ">>", so a dictionary cut off before it has no end of its own;
// end_image writes this marker back right after the edited dictionary.
const QByteArray STREAM_START = QByteArrayLiteral(">>\nstream\n");
const QByteArray STREAM_END = QByteArrayLiteral("\nendstream\nendobj\n");

// The whole number following `key` and a space in `dict`, or -1.
qint64 numberAfter(const QByteArray &dict, const char *key, qsizetype *at = nullptr, qsizetype *end = nullptr)
{
    // The added space keeps "/Length" from matching a longer key such as "/Length1".
    const QByteArray k = QByteArray(key) + ' ';
    const qsizetype i = dict.indexOf(k);
    if (i < 0) return -1;
    qsizetype j = i + k.size();
    const qsizetype start = j;
    while (j < dict.size() && dict[j] >= '0' && dict[j] <= '9')
        ++j;
    if (j == start) return -1;
    if (at) *at = start;
    if (end) *end = j;
    return dict.mid(start, j - start).toLongLong();
}

// Gives an empty array when the key is missing. An empty dictionary has no keys either, so nested
// calls carry a failure through to one isEmpty() check.
QByteArray withNumber(QByteArray dict, const char *key, qint64 value)
{
    qsizetype at = 0, end = 0;
    if (numberAfter(dict, key, &at, &end) < 0) return {};
    return dict.replace(at, end - at, QByteArray::number(value));
}

} // namespace

PdfJpegSplicer::PdfJpegSplicer(QIODevice *target) : m_target(target) {}

QImage PdfJpegSplicer::stand_in()
{
    // RGB32 has no alpha channel, which gives the engine no cause to add a soft mask; end_image
    // turns down an image that has one.
    QImage img(STAND_IN, STAND_IN, QImage::Format_RGB32);
    img.fill(Qt::white);
    return img;
}

void PdfJpegSplicer::begin_image(QByteArray jpeg, QSize size)
{
    m_jpeg = std::move(jpeg);
    m_size = size;
    m_held.clear();
    m_heldStart = m_enginePos;
    m_mode = Mode::Image;
}

// Nothing is forwarded until every check has passed, so a mismatch at any point can still send the
// held bytes on untouched, with no shift recorded.
bool PdfJpegSplicer::end_image()
{
    m_mode = Mode::Pass;
    QByteArray held = std::move(m_held);
    m_held = QByteArray();
    const QByteArray jpeg = std::move(m_jpeg);
    m_jpeg = QByteArray();

    // "<n> 0 obj\n<< ... /Subtype /Image ... >>\nstream\n<data>\nendstream\nendobj\n" and then the
    // length object "<m> 0 obj\n<length>\nendobj\n".
    const auto passThrough = [&] {
        forward(held);
        return false;
    };
    const qsizetype image = held.indexOf("/Subtype /Image");
    if (image < 0 || jpeg.isEmpty() || m_size.isEmpty()) return passThrough();
    const qsizetype dictStart = held.lastIndexOf("<<", image);
    const qsizetype streamKw = held.indexOf(STREAM_START, image);
    if (dictStart < 0 || streamKw < 0) return passThrough();
    const QByteArray dict = held.mid(dictStart, streamKw - dictStart);
    // The length is a reference to another object: "/Length 12 0 R" yields 12, and the test below
    // insists that "12 0 R" really stands in the dictionary.
    const qint64 lengthObject = numberAfter(dict, "/Length");
    if (!dict.contains("/Filter /DCTDecode") || dict.contains("/SMask") || dict.contains("/Mask")
        || numberAfter(dict, "/Width") != STAND_IN || numberAfter(dict, "/Height") != STAND_IN
        || lengthObject < 0 || !dict.contains(QByteArray(QByteArray::number(lengthObject) + " 0 R")))
        return passThrough();
    const qsizetype dataStart = streamKw + STREAM_START.size();
    // Searching for the end marker together with the length object's header keeps image data that
    // happens to contain "endstream" from ending the stream too early.
    const QByteArray lengthHead = STREAM_END + QByteArray::number(lengthObject) + " 0 obj\n";
    const qsizetype dataEnd = held.indexOf(lengthHead, dataStart);
    if (dataEnd < 0) return passThrough();
    const qsizetype lengthAt = dataEnd + lengthHead.size();
    qsizetype lengthEnd = lengthAt;
    while (lengthEnd < held.size() && held[lengthEnd] >= '0' && held[lengthEnd] <= '9')
        ++lengthEnd;
    // The length the engine wrote must equal the bytes measured here, which confirms that dataEnd
    // is the true end of the data.
    if (lengthEnd == lengthAt || held.mid(lengthAt, lengthEnd - lengthAt).toLongLong() != dataEnd - dataStart
        || !held.mid(lengthEnd).startsWith("\nendobj\n"))
        return passThrough();

    const QByteArray newDict = withNumber(withNumber(dict, "/Width", m_size.width()), "/Height", m_size.height());
    const QByteArray newLength = QByteArray::number(jpeg.size());
    if (newDict.isEmpty()) return passThrough();

    // forward() stands to the left of && so that it runs even after an earlier part has failed.
    bool ok = forward(held.constData(), dictStart);
    ok = forward(newDict) && ok;
    ok = forward(STREAM_START) && ok;
    ok = forward(jpeg) && ok;
    ok = forward(held.constData() + dataEnd, lengthAt - dataEnd) && ok;
    ok = forward(newLength) && ok;
    ok = forward(held.constData() + lengthEnd, held.size() - lengthEnd) && ok;
    // The image object itself starts before the first change, its length object after it.
    changed(m_heldStart + dictStart, (newDict.size() + jpeg.size()) - (dict.size() + (dataEnd - dataStart)));
    // Example: data growing from 300 to 12500 bytes and a size going from 8 x 8 to 1200 x 300
    // shift what follows by 12200 + 5 bytes; the length text "300" becoming "12500" adds 2 more.
    changed(m_heldStart + lengthAt, newLength.size() - (lengthEnd - lengthAt));
    if (!ok) m_failed = true;
    return true;
}

void PdfJpegSplicer::begin_tail()
{
    m_held.clear();
    m_heldStart = m_enginePos;
    m_mode = Mode::Tail;
}

bool PdfJpegSplicer::end_tail()
{
    m_mode = Mode::Pass;
    QByteArray held = std::move(m_held);
    m_held = QByteArray();
    // "xref\n0 <n>\n" and n entries of 20 bytes, "<10-digit offset> <5-digit generation> n|f \n",
    // then the trailer ending in "startxref\n<offset>\n%%EOF".
    bool found = false;
    // The last occurrence counts, because the same word may stand in earlier held bytes.
    const qsizetype sx = held.lastIndexOf("startxref\n");
    if (sx >= 0) {
        qsizetype at = sx + 10, end = at;
        while (end < held.size() && held[end] >= '0' && held[end] <= '9')
            ++end;
        const qint64 xrefPos = held.mid(at, end - at).toLongLong();
        // Turns the engine's file offset into an index into the held bytes; it is negative when
        // the table began before begin_tail().
        const qsizetype x = qsizetype(xrefPos - m_heldStart);
        if (end > at && x >= 0 && x < sx && held.mid(x).startsWith("xref\n")) {
            qsizetype line = x + 5;
            const qsizetype lineEnd = held.indexOf('\n', line);
            const QList<QByteArray> head = held.mid(line, lineEnd - line).split(' ');
            const int count = head.size() == 2 ? head[1].toInt() : -1;
            qsizetype entry = lineEnd + 1;
            // All entries must lie before "startxref", which also keeps the fixed offsets read
            // below inside the buffer.
            found = count > 0 && entry + qsizetype(count) * 20 <= sx;
            for (int i = 0; found && i < count; ++i, entry += 20) {
                if (held[entry + 10] != ' ' || held[entry + 18] != ' ' || held[entry + 19] != '\n') {
                    found = false;
                    break;
                }
                // Free entries do not give the position of an object, so they stay as they are.
                if (held[entry + 17] != 'n') continue;
                // Padding to ten digits keeps each entry 20 bytes long: with a shift of 12207,
                // 0000004711 becomes 0000016918.
                const QByteArray digits =
                    QByteArray::number(mapped(held.mid(entry, 10).toLongLong())).rightJustified(10, '0');
                if (digits.size() != 10) {
                    found = false;
                    break;
                }
                held.replace(entry, 10, digits);
            }
            // Replaced last because this number may change its length; the entries before it kept
            // theirs, so `at` still points to it.
            if (found) held.replace(at, end - at, QByteArray::number(mapped(xrefPos)));
        }
    }
    if (!forward(held)) m_failed = true;
    return found && !m_failed;
}

qint64 PdfJpegSplicer::writeData(const char *data, qint64 size)
{
    // Counts what the engine handed over, held or not, since the offsets in its table follow that
    // count and not the target's.
    m_enginePos += size;
    if (m_mode != Mode::Pass) {
        m_held.append(data, size);
        return size;
    }
    return forward(data, size) ? size : -1;
}

bool PdfJpegSplicer::forward(const QByteArray &bytes)
{
    return forward(bytes.constData(), bytes.size());
}

// A missing target or a short write sets m_failed, which is never cleared, so end_tail() reports a
// failure from any earlier point.
bool PdfJpegSplicer::forward(const char *data, qint64 size)
{
    if (size <= 0) return true;
    const qint64 n = m_target ? m_target->write(data, size) : -1;
    if (n > 0) m_outPos += n;
    if (n != size) m_failed = true;
    return n == size;
}

// Each entry stores the running total, so a lookup needs one entry. Calls must come with rising
// positions, or the binary search in mapped() would go wrong.
void PdfJpegSplicer::changed(qint64 enginePos, qint64 delta)
{
    if (delta == 0) return;
    const qint64 total = m_changes.isEmpty() ? 0 : m_changes.constLast().delta;
    m_changes.append({enginePos, total + delta});
}

// A byte exactly at a change does not move. With changes at 1000 (+12205) and 1400 (+12207), 1000
// stays 1000, 1200 becomes 13405 and 1500 becomes 13707.
qint64 PdfJpegSplicer::mapped(qint64 enginePos) const
{
    // The last change before the position holds the running total.
    const auto it = std::lower_bound(m_changes.cbegin(), m_changes.cend(), enginePos,
                                     [](const Change &c, qint64 pos) { return c.enginePos < pos; });
    return it == m_changes.cbegin() ? enginePos : enginePos + std::prev(it)->delta;
}

bool PdfJpegSplicer::works()
{
    static const bool ok = [] {
        QImage red(16, 8, QImage::Format_RGB32);
        red.fill(Qt::red);
        QByteArray jpeg;
        {
            QBuffer b(&jpeg);
            b.open(QIODevice::WriteOnly);
            QImageWriter w(&b, "jpeg");
            if (!w.write(red)) return false;
        }
        QByteArray pdf;
        QBuffer file(&pdf);
        file.open(QIODevice::WriteOnly);
        PdfJpegSplicer splicer(&file);
        splicer.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
        bool spliced = false, tail = false;
        {
            QPdfWriter writer(&splicer);
            QPainter p;
            if (!p.begin(&writer)) return false;
            p.drawImage(QRect(0, 0, 100, 50), stand_in()); // a plain stand-in passes through
            splicer.begin_image(jpeg, red.size());
            p.drawImage(QRect(0, 60, 100, 50), stand_in());
            spliced = splicer.end_image();
            splicer.begin_tail();
            p.end();
            tail = splicer.end_tail();
        }
        if (!spliced || !tail || !pdf.contains(jpeg)) return false;
        // Every object the cross-reference table names starts where it says.
        const qsizetype x = pdf.lastIndexOf("\nxref\n") + 1;
        // A failed search gives -1, which the + 1 above turns into 0.
        if (x <= 0) return false;
        const qsizetype lineEnd = pdf.indexOf('\n', x + 5);
        const int count = pdf.mid(x + 5, lineEnd - x - 5).split(' ').value(1).toInt();
        // Starts at 1 because entry 0 heads the list of free objects and names none.
        for (int i = 1; i < count; ++i) {
            const QByteArray entry = pdf.mid(lineEnd + 1 + 20 * i, 20);
            const qint64 at = entry.left(10).toLongLong();
            if (entry.at(17) == 'n' && at > 0 && !pdf.mid(at).startsWith(QByteArray(QByteArray::number(i) + " 0 obj")))
                return false;
        }
        const qsizetype sx = pdf.lastIndexOf("startxref\n");
        return sx > x && pdf.mid(sx + 10).startsWith(QByteArray::number(x));
    }();
    return ok;
}

} // namespace vexa
