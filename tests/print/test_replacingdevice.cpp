// The device that mends the race book's page sizes as the PDF streams to its file.
#include "testmain.h"

#include "print/replacingdevice.h"

#include <QBuffer>

using namespace vexa;

namespace {

// A device that takes `room` bytes and refuses the rest, as a full disk does.
class FullDevice : public QIODevice
{
public:
    explicit FullDevice(qint64 room) : m_room(room) { open(QIODevice::WriteOnly); }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *, qint64 len) override
    {
        if (len > m_room) {
            setErrorString(QStringLiteral("No space left on device"));
            return -1;
        }
        m_room -= len;
        return len;
    }

private:
    qint64 m_room;
};

} // namespace

class TestReplacingDevice : public QObject
{
    Q_OBJECT

private slots:
    // However the writes cut the text, every match is replaced and nothing else changes.
    void replacesAcrossWrites_data()
    {
        QTest::addColumn<int>("piece");
        for (int piece : {1, 2, 3, 7, 16, 1000, 70000, 1 << 20})
            QTest::newRow(qPrintable(QString::number(piece))) << piece;
    }
    void replacesAcrossWrites()
    {
        QFETCH(int, piece);
        const QByteArray what = "/MediaBox [0 0 420.000000 595.000000]";
        const QByteArray with = "/MediaBox [0 0 419.527559 595.275591]";
        QByteArray text;
        for (int i = 0; i < 3000; ++i)
            text += "obj " + QByteArray::number(i) + (i % 3 ? QByteArray(" ") : what) + "/Media" + "\n";
        text += what; // the very end
        QByteArray expected = text;
        expected.replace(what, with);

        QByteArray got;
        QBuffer target(&got);
        target.open(QIODevice::WriteOnly);
        ReplacingDevice mend(target, what, with);
        for (qsizetype at = 0; at < text.size(); at += piece)
            QCOMPARE(mend.write(text.mid(at, piece)), std::min<qsizetype>(piece, text.size() - at));
        QVERIFY(mend.finish());
        QCOMPARE(got.size(), expected.size());
        QVERIFY(got == expected);
    }

    // A target that refuses bytes makes the write and finish fail with its reason.
    void targetFailureReported()
    {
        FullDevice full(100);
        ReplacingDevice mend(full, "abc", "xyz");
        const QByteArray block(1 << 17, 'q');
        QCOMPARE(mend.write(block), qint64(-1));
        QVERIFY(mend.failed());
        QVERIFY(!mend.finish());
        QCOMPARE(mend.errorString(), QStringLiteral("No space left on device"));
    }
};

VEXA_CORE_TEST_MAIN(TestReplacingDevice)
#include "test_replacingdevice.moc"
