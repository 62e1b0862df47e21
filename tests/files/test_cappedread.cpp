// Whole-file reads are held to their cap: a file over it is refused unread, an endless
// device stops once it passes it.
#include "testmain.h"

#include "common/cappedread.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace vexa;

namespace {

// A pipe that never ends, counting what was taken from it.
class Endless : public QIODevice
{
public:
    qint64 taken = 0;
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        std::fill(data, data + maxSize, 'x');
        taken += maxSize;
        return maxSize;
    }
    qint64 writeData(const char *, qint64) override { return -1; }
};

} // namespace

class TestCappedRead : public QObject
{
    Q_OBJECT

private slots:
    void regularFiles_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("over");
        QTest::newRow("empty") << 0 << false;
        QTest::newRow("under the cap") << 1000 << false;
        QTest::newRow("at the cap") << 200000 << false;
        QTest::newRow("one byte over") << 200001 << true;
    }
    void regularFiles()
    {
        QFETCH(int, size);
        QFETCH(bool, over);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile f(dir.filePath(QStringLiteral("in.bin")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        const QByteArray bytes(size, 'a');
        QCOMPARE(f.write(bytes), qint64(size));
        f.close();
        QVERIFY(f.open(QIODevice::ReadOnly));
        const CappedRead r = read_capped(f, 200000);
        QCOMPARE(r.overCap, over);
        QVERIFY(!r.failed);
        QCOMPARE(r.bytes, over ? QByteArray() : bytes);
        if (over) QCOMPARE(f.pos(), qint64(0)); // refused by its size, unread
    }

    void endlessDeviceStopsPastTheCap()
    {
        Endless pipe;
        QVERIFY(pipe.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
        const CappedRead r = read_capped(pipe, 1 << 20);
        QVERIFY(r.overCap);
        QVERIFY(r.bytes.isEmpty());
        QVERIFY(pipe.taken <= (1 << 20) + (1 << 16));
    }
};

VEXA_CORE_TEST_MAIN(TestCappedRead)
#include "test_cappedread.moc"
