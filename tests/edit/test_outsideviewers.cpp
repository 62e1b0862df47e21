/*
 * Checks the texts, web addresses and KML file that hand a map position to programs outside the
 * application. The functions take longitude first, while the copied text and the Google Maps query
 * put latitude first, so the sample values differ enough to show a swap. Tests that store viewer
 * addresses remove the "viewers" settings group again, and tests that write KML files delete them,
 * since the writer leaves its files in place.
 */
#include "map/outsideviewers.h"
#include "testmain.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QXmlStreamReader>
#include <QtTest>

using namespace vexa::outsideviewers;

class TestOutsideViewers : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void copyText_data()
    {
        QTest::addColumn<double>("lng");
        QTest::addColumn<double>("lat");
        QTest::addColumn<QString>("text");
        QTest::newRow("rounded to 6 decimals") << 7.6543211 << 45.1234567 << "45.123457,7.654321";
        QTest::newRow("padded to 6 decimals") << 7.5 << 45.0 << "45.000000,7.500000";
        // Rounding keeps the sign and the trailing zeros: -33.4500004 becomes -33.450000.
        QTest::newRow("west and south") << -70.25 << -33.4500004 << "-33.450000,-70.250000";
    }
    void copyText()
    {
        QFETCH(double, lng);
        QFETCH(double, lat);
        // The full name is needed because inside this class a plain copyText means the test slot
        // itself.
        QTEST(vexa::outsideviewers::copyText(lng, lat), "text");
    }

    // Unlike copyText, number() neither pads nor rounds to a fixed width: 45.0 gives "45". Very
    // small values must still be written out in plain digits, since 1e-7 would be the usual short
    // form of the third row.
    void shortestNumbers_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("as given") << 7.6543211 << "7.6543211";
        QTest::newRow("whole") << 45.0 << "45";
        QTest::newRow("tiny, no exponent") << 0.0000001 << "0.0000001";
        QTest::newRow("negative") << -0.5 << "-0.5";
    }
    void shortestNumbers()
    {
        QFETCH(double, value);
        QTEST(number(value), "text");
    }

    // The two viewers want the position differently. Wayback takes longitude, latitude and zoom in
    // the fragment with encoded commas (%2C), while Google Maps takes latitude, then longitude in
    // the query with a plain comma.
    void browserAddresses_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("wayback");
        QTest::addColumn<QString>("gmaps");
        QTest::newRow("defaults")
            << ""
            << "https://livingatlas.arcgis.com/wayback/#mapCenter=7.6543211%2C45.1234567%2C17"
            << "https://www.google.com/maps/search/?api=1&query=45.1234567,7.6543211";
        // A stored address with a path, query and fragment of its own keeps only its host part.
        QTest::newRow("stored address")
            << "http://mirror.example:8080/old?x=1#y"
            << "http://mirror.example:8080/wayback/#mapCenter=7.6543211%2C45.1234567%2C17"
            << "http://mirror.example:8080/maps/search/?api=1&query=45.1234567,7.6543211";
    }
    void browserAddresses()
    {
        QFETCH(QString, base);
        QSettings settings;
        // Start without stored addresses, otherwise a value left from an earlier run would make
        // the defaults row fail.
        settings.remove(QStringLiteral("viewers"));
        if (!base.isEmpty()) {
            settings.setValue(QLatin1String(ViewerAddresses::WAYBACK_KEY), base);
            settings.setValue(QLatin1String(ViewerAddresses::GMAPS_KEY), base);
        }
        // Flushed before fromSettings() reads the addresses, because it is not handed this
        // settings object.
        settings.sync();
        const ViewerAddresses a = ViewerAddresses::fromSettings();
        // The encoded form is compared because the difference between "%2C" and "," is part of
        // what is being checked.
        QTEST(QString::fromUtf8(waybackUrl(a.wayback, 7.6543211, 45.1234567).toEncoded()), "wayback");
        QTEST(QString::fromUtf8(gmapsUrl(a.gmaps, 7.6543211, 45.1234567).toEncoded()), "gmaps");
        settings.remove(QStringLiteral("viewers"));
    }

    // A value that cannot serve as an address is ignored in favour of the one a
    // default-constructed ViewerAddresses holds.
    void unusableStoredAddressFallsBack()
    {
        QSettings settings;
        settings.setValue(QLatin1String(ViewerAddresses::WAYBACK_KEY), QStringLiteral("not an address"));
        settings.sync();
        QCOMPARE(ViewerAddresses::fromSettings().wayback, ViewerAddresses().wayback);
        settings.remove(QStringLiteral("viewers"));
    }

    void kmlFile()
    {
        const QString path = writeCursorKml(7.6543211, 45.1234567);
        QVERIFY(!path.isEmpty());
        const QFileInfo info(path);
        // Both sides pass through QFileInfo so that they are compared in the same absolute form.
        QCOMPARE(info.absolutePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
        QVERIFY2(info.fileName().startsWith(QLatin1String("vexa_cursor_")), qPrintable(path));
        QVERIFY(info.fileName().endsWith(QLatin1String(".kml")));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly)); // left behind for the viewer to open
        const QByteArray text = f.readAll();
        f.close();
        // Deleted before the content is checked, because a failed check returns from the function
        // at once and would leave the file behind.
        QFile::remove(path);
        QVERIFY(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));

        // Element path → text, as a namespace-aware reader sees them.
        QMap<QString, QString> values;
        // Names of the elements open at the moment, outermost first. While the reader is inside
        // the longitude element the joined stack reads "kml/Document/LookAt/longitude".
        QStringList stack;
        QXmlStreamReader r(text);
        while (!r.atEnd()) {
            r.readNext();
            if (r.isStartElement()) {
                QCOMPARE(r.namespaceUri().toString(), QStringLiteral("http://www.opengis.net/kml/2.2"));
                stack << r.name().toString();
            } else if (r.isEndElement()) {
                stack.removeLast();
            } else if (r.isCharacters() && !r.isWhitespace()) {
                values[stack.join(QLatin1Char('/'))] = r.text().toString();
            }
        }
        // The loop also stops when the reader meets malformed XML, so reaching the end does not
        // prove that the file parsed.
        QVERIFY2(!r.hasError(), qPrintable(r.errorString()));
        const QMap<QString, QString> expected{
            {"kml/Document/name", "Vexa Cursor"},
            {"kml/Document/LookAt/longitude", "7.6543211"},
            {"kml/Document/LookAt/latitude", "45.1234567"},
            {"kml/Document/LookAt/range", "2000"},
            {"kml/Document/LookAt/tilt", "0"},
            {"kml/Document/LookAt/heading", "0"},
            {"kml/Document/Placemark/name", "Cursor"},
            {"kml/Document/Placemark/Point/coordinates", "7.6543211,45.1234567,0"},
        };
        // Comparing whole maps also catches an extra element with text, not just a missing or
        // wrong one. In the coordinates entry longitude comes first and the altitude, 0, last.
        QCOMPARE(values, expected);
    }

    // Both calls get the same position, so the file name cannot be derived from the coordinates
    // alone.
    void eachKmlIsANewFile()
    {
        const QString a = writeCursorKml(1, 2);
        const QString b = writeCursorKml(1, 2);
        QVERIFY(!a.isEmpty() && !b.isEmpty());
        QVERIFY(a != b);
        QFile::remove(a);
        QFile::remove(b);
    }
};

VEXA_CORE_TEST_MAIN(TestOutsideViewers)
#include "test_outsideviewers.moc"
