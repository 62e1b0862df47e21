#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QImage>
#include <QSize>
#include <QVector>

namespace vexa {

// Sits between the PDF writer and the file so that a picture already JPEG-compressed elsewhere
// goes into the PDF as it is. The PDF engine compresses every picture it is given once more,
// on the one thread that writes the file; for the rows of a long roadbook that made the writer
// the slowest stage, and the rows carried a second generation of JPEG loss.
//
// The writer draws a small opaque stand-in where the picture goes, between begin_image() and
// end_image(); the stand-in's image object is replaced by the given JPEG data and size. Around
// the painter's end(), begin_tail() and end_tail() correct the cross-reference table for the
// bytes that changed. Everything else passes through unchanged.
//
// The engine's output format is not a documented interface: works() tries the whole round trip
// once on a scratch document, and callers draw plain pictures when it fails.
class PdfJpegSplicer : public QIODevice
{
public:
    // The stand-in's size; any other image of the same size passes through unchanged.
    static constexpr int STAND_IN = 8;

    explicit PdfJpegSplicer(QIODevice *target);

    // A fresh stand-in: the engine keeps one image object per picture, so every splice needs
    // one of its own.
    static QImage stand_in();

    // The next image object written becomes `jpeg`, a baseline JPEG of `size` pixels.
    void begin_image(QByteArray jpeg, QSize size);
    // False when no stand-in image object was written in between (its bytes went through
    // unchanged, so the document shows the stand-in).
    bool end_image();
    // Wraps the painter's end(): false when the cross-reference table was not found.
    void begin_tail();
    bool end_tail();

    // Bytes written to the target so far.
    qint64 written() const { return m_outPos; }

    // True when this Qt's PDF engine writes images and cross-references the way the splice
    // expects (tried once per process).
    static bool works();

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override;

private:
    enum class Mode
    {
        Pass,
        Image,
        Tail
    };
    bool forward(const QByteArray &bytes);
    bool forward(const char *data, qint64 size);
    // The target position of a byte the engine wrote at `enginePos`.
    qint64 mapped(qint64 enginePos) const;
    void changed(qint64 enginePos, qint64 delta);

    QIODevice *m_target;
    Mode m_mode = Mode::Pass;
    QByteArray m_held;       // what the engine wrote since begin_image() / begin_tail()
    qint64 m_heldStart = 0;  // the engine's position of m_held's first byte
    qint64 m_enginePos = 0;  // bytes received from the engine
    qint64 m_outPos = 0;     // bytes sent to the target
    QByteArray m_jpeg;
    QSize m_size;
    bool m_failed = false;
    // Where the output stopped matching the engine's count: after each entry's engine
    // position, target = engine + delta.
    struct Change
    {
        qint64 enginePos;
        qint64 delta;
    };
    QVector<Change> m_changes;
};

} // namespace vexa
