#include "sheet/buttonsconfig.h"
#include "testmain.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace vexa;

namespace {

QStringList keysOf(const QList<BarButtonSpec> &bar)
{
    QStringList keys;
    for (const BarButtonSpec &b : bar)
        keys << b.key;
    return keys;
}

const QString kDir = QStringLiteral("/opt/vexa");

} // namespace

// Which buttons the bar shows, in which order, with which pictures and tooltips.
class TestButtonsConfig : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Missing, unreadable, malformed, not an object or empty: the nine standard buttons.
    void standardBar_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("empty object") << QByteArray("{}");
        QTest::newRow("not json") << QByteArray("{\"a\": ");
        QTest::newRow("an array") << QByteArray("[{\"position\": \"barra\"}]");
        QTest::newRow("a number") << QByteArray("7");
        QTest::newRow("empty file") << QByteArray();
    }
    void standardBar()
    {
        QFETCH(QByteArray, json);
        const ButtonsConfig config = parse_buttons_config(json);
        QVERIFY(config.isEmpty());
        const QList<BarButtonSpec> bar = bar_layout(config, kDir);
        QCOMPARE(keysOf(bar),
                 QStringList({"porta_sotto_push_button", "delete_push_button", "highway_road_type",
                              "asphalt_road_type", "dirt_track_road_type", "off_road_type",
                              "bivio_push_button", "cap_push_button", "text_push_button",
                              "reset_arrows_push_button"}));
        QCOMPARE(bar[1].off, QStringLiteral("/opt/vexa/Icons/BOTTONI/delete_push_button_off.png"));
        QCOMPARE(bar[1].on, QStringLiteral("/opt/vexa/Icons/BOTTONI/delete_push_button_on.png"));
        QCOMPARE(bar[1].tooltip, QStringLiteral("Elimina selezionato"));
        QCOMPARE(bar[0].tooltip, QStringLiteral("Flip H"));
    }

    void missingOrUnreadableFile()
    {
        QTemporaryDir dir;
        QVERIFY(load_buttons_config(dir.filePath("toolbar_buttons.json")).isEmpty());
        QVERIFY(load_buttons_config(dir.path()).isEmpty()); // a folder cannot be read as a file
        QFile f(dir.filePath("toolbar_buttons.json"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(R"({"cap_push_button": {"order": 2}, "text_push_button": {"order": 1}})");
        f.close();
        QCOMPARE(keysOf(bar_layout(load_buttons_config(f.fileName()), dir.path())),
                 QStringList({"text_push_button", "cap_push_button"}));
    }

    // Without any `order`: the standard keys present anywhere, in the standard order, even
    // one placed elsewhere; other keys are not shown.
    void withoutOrder()
    {
        const ButtonsConfig config = parse_buttons_config(R"({
            "text_push_button": {},
            "my_extra": {"position": "barra"},
            "delete_push_button": {"position": "menu", "tooltip": "Via"},
            "highway_road_type": {"off": "/abs/h.png", "on": "", "tooltip": ""}
        })");
        const QList<BarButtonSpec> bar = bar_layout(config, kDir);
        QCOMPARE(keysOf(bar), QStringList({"delete_push_button", "highway_road_type", "text_push_button"}));
        QCOMPARE(bar[0].tooltip, QStringLiteral("Via"));
        QCOMPARE(bar[1].off, QStringLiteral("/abs/h.png")); // absolute kept
        QCOMPARE(bar[1].on,
                 QStringLiteral("/opt/vexa/Icons/BOTTONI/highway_road_type_on.png")); // empty: default
        QCOMPARE(bar[1].tooltip, QStringLiteral("Autostrada"));
    }

    // One `order` orders every "barra" entry, stable, the others last in file order; an extra
    // key gets a button whose tooltip is the key with blanks.
    void withOrder()
    {
        const ButtonsConfig config = parse_buttons_config(R"({
            "cap_push_button": {},
            "my_extra_key": {"off": "pics/x.png"},
            "delete_push_button": {"order": 5},
            "text_push_button": {"order": 2, "position": "barra"},
            "bivio_push_button": {"order": 1, "position": "menu"},
            "highway_road_type": {"order": 2},
            "off_road_type": {"order": "first"}
        })");
        const QList<BarButtonSpec> bar = bar_layout(config, kDir);
        QCOMPARE(keysOf(bar), QStringList({"text_push_button", "highway_road_type", "delete_push_button",
                                           "cap_push_button", "my_extra_key", "off_road_type"}));
        QCOMPARE(bar[4].tooltip, QStringLiteral("my extra key"));
        QCOMPARE(bar[4].off, QStringLiteral("/opt/vexa/pics/x.png"));
    }

    // The file shipped next to the program shows the nine buttons and names pictures that exist.
    void shippedFile()
    {
        const QString dir = test::resourceDir();
        const QList<BarButtonSpec> bar =
            bar_layout(load_buttons_config(QDir(dir).filePath("toolbar_buttons.json")), dir);
        QCOMPARE(keysOf(bar), keysOf(bar_layout({}, dir)));
        for (const BarButtonSpec &b : bar) {
            QVERIFY2(QFile::exists(b.off), qPrintable(b.off));
            QVERIFY2(QFile::exists(b.on), qPrintable(b.on));
        }
    }
};

VEXA_CORE_TEST_MAIN(TestButtonsConfig)
#include "test_buttonsconfig.moc"
