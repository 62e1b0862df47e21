/*
 * Checks how a Mapbox token gets from raw user text into the map page. Raw text is normalised or
 * refused, an effective token is chosen with the built-in default as fallback, and the token is
 * written into the HTML as a JSON string in place of a placeholder. The last test takes the ASCII
 * escaping of JSON strings by itself. A test with a _data partner runs once per row of that table.
 * Refusals arrive as MapTokenError, and their message is part of what is checked.
 */
#include "map/jsonascii.h"
#include "map/maptoken.h"
#include "testmain.h"

#include <QJsonDocument>
#include <QtTest>

using namespace vexa;

class TestMapToken : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void normalise_data()
    {
        // Blank input counts as valid and normalises to an empty string, so validity needs its own
        // column and can't be read off the expected text. Refused rows leave that text empty too,
        // and it isn't compared for them.
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "pk.abc_DEF-1.xyz-9_Q" << true << "pk.abc_DEF-1.xyz-9_Q";
        QTest::newRow("blanks and quotes") << "  \"'pk.aa.bb'\"  " << true << "pk.aa.bb";
        // Blanks and quotes must come off in any order: trimming blanks once and then the quotes
        // would still leave " pk.aa.bb " with a blank at both ends.
        QTest::newRow("blank inside quotes") << "\" pk.aa.bb \"" << true << "pk.aa.bb";
        QTest::newRow("tabs and newline") << "\tpk.aa.bb\n" << true << "pk.aa.bb";
        QTest::newRow("empty") << "" << true << "";
        QTest::newRow("only quotes and blanks") << " '\"\"' " << true << "";
        QTest::newRow("secret token") << "sk.aa.bb" << false << "";
        QTest::newRow("other prefix") << "ab.aa.bb" << false << "";
        QTest::newRow("upper-case prefix") << "PK.aa.bb" << false << "";
        QTest::newRow("missing second part") << "pk.aa" << false << "";
        QTest::newRow("empty part") << "pk..bb" << false << "";
        QTest::newRow("three parts") << "pk.aa.bb.cc" << false << "";
        QTest::newRow("inner blank") << "pk.a a.bb" << false << "";
        QTest::newRow("inner quote") << "pk.a'a.bb" << false << "";
        QTest::newRow("script text") << "pk.aa.bb\";alert(1);//" << false << "";
        QTest::newRow("non-ASCII letter") << "pk.aè.bb" << false << "";
    }
    void normalise()
    {
        QFETCH(QString, input);
        QFETCH(bool, valid);
        QFETCH(QString, expected);
        QCOMPARE(token_mapbox_valido(input), valid);
        if (valid) {
            QCOMPARE(normalizza_token_mapbox(input), expected);
            return;
        }
        // The same input that token_mapbox_valido answers with false makes normalizza_token_mapbox
        // throw, so reaching QFAIL means that no exception came.
        try {
            normalizza_token_mapbox(input);
            QFAIL("accepted");
        } catch (const MapTokenError &e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Invalid public Mapbox token format"));
        }
    }

    void effectiveToken()
    {
        // The default token of this build is empty.
        QCOMPARE(default_mapbox_token(), QString());
        QCOMPARE(token_mapbox_effettivo(QStringLiteral(" 'pk.x.y' ")), QStringLiteral("pk.x.y"));
        // Refused text falls back to the default here instead of throwing, unlike
        // normalizza_token_mapbox.
        QCOMPARE(token_mapbox_effettivo(QStringLiteral("sk.x.y")), default_mapbox_token());
        QCOMPARE(token_mapbox_effettivo(QString()), default_mapbox_token());
    }

    void placeholder_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("expected"); // empty: refused
        QTest::newRow("once") << "var T = __VEXA_MAPBOX_TOKEN_JSON__;"
                              << "pk.a.b"
                              << "var T = \"pk.a.b\";";
        QTest::newRow("empty token") << "x(__VEXA_MAPBOX_TOKEN_JSON__)"
                                     << ""
                                     << "x(\"\")";
        QTest::newRow("escaped") << "__VEXA_MAPBOX_TOKEN_JSON__"
                                 << "è\"</script>\\"
                                 << "\"\\u00e8\\\"\\u003c/script\\u003e\\\\\"";
        QTest::newRow("missing") << "var T = '';"
                                 << "pk.a.b"
                                 << "";
        QTest::newRow("twice") << "__VEXA_MAPBOX_TOKEN_JSON__ __VEXA_MAPBOX_TOKEN_JSON__"
                               << "pk.a.b"
                               << "";
    }
    void placeholder()
    {
        QFETCH(QString, html);
        QFETCH(QString, token);
        QFETCH(QString, expected);
        try {
            const QString out = prepara_html_mapbox(html, token);
            // An accepted result holds at least the two quotes of the JSON string, so an empty
            // expected text can stand for a refusal without ambiguity.
            QVERIFY2(!expected.isEmpty(), "accepted");
            QCOMPARE(out, expected);
        } catch (const MapTokenError &e) {
            QVERIFY2(expected.isEmpty(), e.what());
            QCOMPARE(QString::fromUtf8(e.what()),
                     QStringLiteral("mappa.html: Mapbox token placeholder missing or duplicated"));
        }
    }

    // The shipped page holds the placeholder exactly once.
    void shippedPage()
    {
        QFile f(QDir(test::resourceDir()).filePath(QStringLiteral("mappa.html")));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(f.readAll());
        QVERIFY(html.size() < 2 * 1024 * 1024);
        const QString out = prepara_html_mapbox(html, QStringLiteral("pk.a.b"));
        QVERIFY(out.contains(QStringLiteral("var TOKEN = \"pk.a.b\";")));
    }

    // Escaped text is pure ASCII and reads back as the original through a JSON parser.
    void asciiRoundTrip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("accents") << QStringLiteral("Città, señal, Straße");
        QTest::newRow("astral") << QString::fromUtf8("\xF0\x9F\x9A\x97 car");
        QTest::newRow("controls") << QStringLiteral("a\nb\tc\r\x01\x1f");
        // U+2028 and U+2029 are legal inside JSON strings, but older JavaScript engines read them
        // as line ends, so they have to be escaped too.
        QTest::newRow("separators") << QString::fromUtf8("line\xE2\x80\xA8para\xE2\x80\xA9");
        QTest::newRow("quotes") << QStringLiteral("\"'\\/<>&");
    }
    void asciiRoundTrip()
    {
        QFETCH(QString, text);
        const QString lit = jsonAsciiString(text);
        for (QChar c : lit)
            QVERIFY2(c.unicode() >= 0x20 && c.unicode() < 0x7f, qPrintable(lit));
        QVERIFY(!lit.contains(QLatin1Char('<')));
        // QJsonDocument holds an array or an object at its top level, so the bare string literal
        // is wrapped in brackets and read back as element 0.
        const QJsonDocument doc = QJsonDocument::fromJson(QByteArray("[") + lit.toLatin1() + "]");
        QCOMPARE(doc.array().at(0).toString(), text);
    }
};

VEXA_CORE_TEST_MAIN(TestMapToken)
#include "test_maptoken.moc"
