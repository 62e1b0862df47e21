/*
 * Checks the functions that turn headings, distances, coordinates, captions and road records into
 * the sheet's texts and styles, by calling them directly without building a row or a window. In
 * the table-driven cases Qt Test runs a slot once per row added by its _data twin, and QFETCH
 * reads each column by name, so name and type must agree in both. The cases share no fields; the
 * one process-wide state touched is the default locale, which its case changes and then puts back.
 */
#include "sheet/roadtypes.h"
#include "common/sheetformat.h"
#include "testmain.h"

#include <QLocale>
#include <QtTest>

using namespace vexa;

class TestSheetFormat : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void headings_data()
    {
        QTest::addColumn<double>("degrees");
        QTest::addColumn<QString>("expected");
        // Both ties go to the even neighbour: 122.5 drops to 122, while 123.5 rises to 124.
        QTest::newRow("half down to even") << 122.5 << QStringLiteral("122º");
        QTest::newRow("half up to even") << 123.5 << QStringLiteral("124º");
        QTest::newRow("zero half") << 0.5 << QStringLiteral("0º");
        QTest::newRow("plain") << 87.4 << QStringLiteral("87º");
        // Rounding does not wrap: 359.7 reads 360º, not 0º.
        QTest::newRow("just under 360") << 359.7 << QStringLiteral("360º");
    }
    void headings()
    {
        QFETCH(double, degrees);
        QFETCH(QString, expected);
        const QString text = heading_text(degrees);
        QCOMPARE(text, expected);
        QCOMPARE(text.back(), QChar(0x00BA)); // not the degree sign U+00B0
    }

    // Sheet numbers keep a point under a comma locale.
    void pointSeparatorInEveryLocale()
    {
        // A default-constructed QLocale takes the current default, so it has to be made before
        // setDefault replaces that.
        const QLocale saved;
        QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
        QCOMPARE(fixed_text(12.345678, 2), QStringLiteral("12.35"));
        QCOMPARE(cap_header_text(123.0, 1.456), QStringLiteral("CAP 123º  km 1.46"));
        QCOMPARE(cap_header_text(5.0, std::nullopt), QStringLiteral("CAP 5º"));
        QCOMPARE(coordinates_text(45.1234564, 7.654321), QStringLiteral("45.123456º    7.654321º"));
        // One coordinate that is not a number turns both into dashes, even though 7.0 could be
        // written.
        QCOMPARE(coordinates_text(qQNaN(), 7.0), QStringLiteral("—    —"));
        QLocale::setDefault(saved);
    }

    // Decimals are rounded on the exact value, a tie to the even digit, as standard number
    // formatting does: 0.125 is exactly halfway, 0.135 lies just below its half.
    void decimals_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("expected");
        QTest::newRow("tie down to even") << 0.125 << 2 << QStringLiteral("0.12");
        QTest::newRow("tie up to even") << 0.375 << 2 << QStringLiteral("0.38");
        QTest::newRow("tie of a partial") << 1.625 << 2 << QStringLiteral("1.62");
        // The double nearest to 0.135 is a hair above it, so there is no tie and the result is
        // 0.14.
        QTest::newRow("below half") << 0.135 << 2 << QStringLiteral("0.14");
        // 7.0078125 is 7 + 1/128, exact in binary, so the seventh decimal is a true tie and the
        // even 2 stays.
        QTest::newRow("coordinate tie") << 7.0078125 << 6 << QStringLiteral("7.007812");
        QTest::newRow("negative") << -45.5 << 2 << QStringLiteral("-45.50");
        QTest::newRow("large") << 1234.567 << 2 << QStringLiteral("1234.57");
    }
    void decimals()
    {
        QFETCH(double, value);
        QFETCH(int, decimals);
        QFETCH(QString, expected);
        QCOMPARE(fixed_text(value, decimals), expected);
    }

    void oneLine_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<int>("max");
        QTest::addColumn<QString>("expected");
        QTest::newRow("capitals") << QStringLiteral("strada bianca") << 50 << QStringLiteral("STRADA BIANCA");
        QTest::newRow("full mapping") << QStringLiteral("straße") << 50 << QStringLiteral("STRASSE");
        // The pair \r\n gives one space, as a lone \n or \r does.
        QTest::newRow("line breaks") << QStringLiteral("a\nb\r\nc\rd") << 50 << QStringLiteral("A B C D");
        QTest::newRow("cut") << QString(60, u'x') << 50 << QString(50, u'X');
        // The limit counts characters after capitalising: three ß become six S, and five are kept.
        QTest::newRow("mapping grows past limit") << QStringLiteral("ßßß") << 5 << QStringLiteral("SSSSS");
        // A character outside the basic plane counts once and is never split.
        QTest::newRow("surrogates") << (QStringLiteral("ab") + QString::fromUcs4(U"\U0001F600\U0001F600"))
                                    << 3 << (QStringLiteral("AB") + QString::fromUcs4(U"\U0001F600"));
    }
    void oneLine()
    {
        QFETCH(QString, input);
        QFETCH(int, max);
        QFETCH(QString, expected);
        QCOMPARE(one_line_text(input, max, true), expected);
    }

    void roadTypeTable()
    {
        const QList<RoadStyle> &t = road_types();
        QCOMPARE(t.size(), 5);
        QCOMPARE(t[1].name, QStringLiteral("Autostrada"));
        QCOMPARE(t[1].roadCentreWidth(), 5.0);
        QCOMPARE(t[2].roadCentreWidth(), 2.5);
        QVERIFY(t[4].dashed);
        QVERIFY(!t[4].center_thickness);
        RoadStyle pen = t[3];
        // The table's indices run from 0 to 4, so 5 is the first past its end; a stored type
        // outside them falls back to the pen's, here 3.
        for (int stored : {-1, 5, 99})
            QCOMPARE(road_style_for(stored, pen).type, std::optional<int>(3));
        // A valid stored type wins over the pen's.
        QCOMPARE(road_style_for(2, pen).type, std::optional<int>(2));
    }

    void styleFromRecord_data()
    {
        QTest::addColumn<QVariantMap>("record");
        QTest::addColumn<int>("lines");
        QTest::addColumn<double>("centre");
        QTest::newRow("empty record") << QVariantMap{} << 1 << 1.0;
        // 2.9 lines become 2, and with no centre given the width is half the thickness: 8.0 gives
        // 4.0.
        QTest::newRow("fraction of lines truncated")
            << QVariantMap{{"lines", 2.9}, {"thickness", 8.0}} << 2 << 4.0;
        QTest::newRow("unreadable lines") << QVariantMap{{"lines", "due"}} << 1 << 1.0;
        // The white centre never reaches the road's edge, and never vanishes.
        QTest::newRow("centre capped")
            << QVariantMap{{"thickness", 4.0}, {"center_thickness", 9.0}} << 1 << 3.0;
        // Half of 1.5 would be 0.75, so the minimum of 1.0 applies; in the row above, 9.0 is held
        // to the thickness less one, 3.0.
        QTest::newRow("centre floor") << QVariantMap{{"thickness", 1.5}} << 1 << 1.0;
    }
    void styleFromRecord()
    {
        QFETCH(QVariantMap, record);
        QFETCH(int, lines);
        QFETCH(double, centre);
        const RoadStyle s = RoadStyle::fromMap(record);
        QCOMPARE(s.lines, lines);
        QCOMPARE(s.roadCentreWidth(), centre);
        // Only the empty record shows the default colour and thickness; its centre of 1.0 is half
        // that 2.0.
        if (record.isEmpty()) {
            QCOMPARE(s.color, QStringLiteral("#dcdcdc"));
            QCOMPARE(s.thickness, 2.0);
        }
    }
};

VEXA_CORE_TEST_MAIN(TestSheetFormat)
#include "test_sheetformat.moc"
