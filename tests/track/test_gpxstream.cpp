// A GPX file far larger than any real one is read as a stream: memory stays bounded by the
// points it holds, not by the file's size.
#include "testmain.h"

#include "track/gpxreader.h"

#include <QIODevice>

#include <sys/resource.h>

using namespace vexa;

namespace {

// Produces a GPX document of `points` track points on the fly, never holding it whole.
class GeneratedGpx : public QIODevice
{
public:
    explicit GeneratedGpx(qint64 points) : m_points(points) { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *data, qint64 max) override
    {
        qint64 done = 0;
        while (done < max) {
            if (m_pos >= m_chunk.size()) {
                if (!refill()) break;
            }
            const qint64 n = std::min<qint64>(max - done, m_chunk.size() - m_pos);
            std::memcpy(data + done, m_chunk.constData() + m_pos, static_cast<size_t>(n));
            m_pos += n;
            done += n;
        }
        return done;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    bool refill()
    {
        m_chunk.clear();
        m_pos = 0;
        if (m_next == 0)
            m_chunk =
                "<?xml version=\"1.0\"?>\n<gpx xmlns=\"http://www.topografix.com/GPX/1/1\"><trk><trkseg>\n";
        for (int k = 0; k < 4096 && m_next < m_points; ++k, ++m_next) {
            m_chunk += "<trkpt lat=\"";
            m_chunk += QByteArray::number(45.0 + static_cast<double>(m_next % 100000) * 1e-6, 'f', 6);
            m_chunk += "\" lon=\"7.123456\"><ele>100</ele></trkpt>\n";
        }
        if (m_next == m_points && !m_ended) {
            m_chunk += "</trkseg></trk></gpx>\n";
            m_ended = true;
        }
        return !m_chunk.isEmpty();
    }

    qint64 m_points;
    qint64 m_next = 0;
    bool m_ended = false;
    QByteArray m_chunk;
    qint64 m_pos = 0;
};

} // namespace

class TestGpxStream : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void tenMillionPoints()
    {
        GeneratedGpx gpx(10000000); // about 600 MB of text
        GpxReader reader;
        QVERIFY2(reader.readDevice(gpx), qPrintable(reader.errorString()));
        QCOMPARE(reader.data().trackPoints.size(), 10000000);
        struct rusage u;
        getrusage(RUSAGE_SELF, &u);
        QVERIFY2(u.ru_maxrss / 1024 < 1024, qPrintable(QString::number(u.ru_maxrss / 1024) + " MB"));
    }
};

VEXA_CORE_TEST_MAIN(TestGpxStream)
#include "test_gpxstream.moc"
