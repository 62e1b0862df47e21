/*
 * Checks the translated texts in Italian, Spanish and English, from the raw JSON resource up to
 * the lookup the program calls. The first tests walk the whole catalogue for missing keys,
 * differing placeholders and malformed braces; the table-driven ones then fix the rules for
 * choosing a language, looking up a key and filling in values. The catalogue is one shared
 * instance with a current language, so a test that switches it holds a guard that puts the old
 * language back.
 */
#include "common/catalogue.h"
#include "testmain.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

using vexa::Catalogue;

namespace {

// Collects the names between braces as a set, so order and repetition do not count: "{n}/{n}"
// gives just n. A translation may therefore move or repeat a placeholder. Empty braces give an
// empty name.
QSet<QString> placeholders(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("\\{([^{}]*)\\}"));
    QSet<QString> names;
    for (auto it = re.globalMatch(text); it.hasNext();)
        names.insert(it.next().captured(1));
    return names;
}

// Restores the catalogue's language after each test.
struct LangGuard
{
    // Read when the guard is constructed, so the guard must be declared before the first
    // setLang(). The destructor also runs when a failed QCOMPARE returns early from the test.
    QString saved = Catalogue::instance().lang();
    ~LangGuard() { Catalogue::instance().setLang(saved); }
};

} // namespace

class TestCatalogue : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyKeyInEveryLanguage()
    {
        const Catalogue &c = Catalogue::instance();
        const QStringList keys = c.keys();
        // An exact count: adding or removing a catalogue key means changing this number too.
        QCOMPARE(keys.size(), 342);
        for (const QString &key : keys) {
            // Without values the lookup returns the raw text, placeholders included, which is what
            // the comparisons below need.
            const QString en = c.t(QStringLiteral("en"), key, {});
            for (const QString &lang : Catalogue::languages()) {
                // Must come before the text check: a lookup of an unknown key returns the key
                // itself, which is not empty and would pass as a text.
                QVERIFY2(c.has(lang, key), qPrintable(lang + QLatin1Char(' ') + key));
                const QString text = c.t(lang, key, {});
                QVERIFY2(!text.trimmed().isEmpty(), qPrintable(lang + QLatin1Char(' ') + key));
                // A translation keeps the placeholders and the line layout of the English text.
                QCOMPARE(placeholders(text), placeholders(en));
                QCOMPARE(text.count(QLatin1Char('\n')), en.count(QLatin1Char('\n')));
                // Every text formats with its own placeholders filled: no stray brace anywhere.
                QVariantMap params;
                for (const QString &name : placeholders(text))
                    params.insert(name, 1);
                // Keeps the map non-empty even for a text without placeholders, and checks that a
                // value no placeholder asks for does no harm.
                params.insert(QStringLiteral("__unused"), 1);
                QVERIFY2(Catalogue::format(text, params).has_value(),
                         qPrintable(lang + QLatin1Char(' ') + key));
            }
        }
    }

    // Reads the resource directly instead of asking the catalogue. QJsonObject returns its keys
    // sorted, so whole lists can be compared whatever the order in the file, and a key that only
    // one translation has fails just like a missing one.
    void languagesHoldTheSameKeys()
    {
        QFile f(QStringLiteral(":/vexa/i18n/catalogue.json"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QJsonParseError error;
        const QJsonObject root = QJsonDocument::fromJson(f.readAll(), &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        const QJsonObject texts = root.value(QStringLiteral("texts")).toObject();
        QCOMPARE(texts.keys(), (QStringList{"en", "es", "it"}));
        const QStringList en = texts.value(QStringLiteral("en")).toObject().keys();
        for (const char *lang : {"it", "es"})
            QCOMPARE(texts.value(QLatin1String(lang)).toObject().keys(), en);
    }

    void keysTheProgramUsesExist()
    {
        const Catalogue &c = Catalogue::instance();
        // Iterating a Qt map yields its values, here the catalogue keys, not the letters they are
        // filed under.
        for (const QString &key : Catalogue::tabKeys())
            QVERIFY2(c.has(QStringLiteral("en"), key), qPrintable(key));
        for (const QString &key : Catalogue::tooltipKeys())
            QVERIFY2(c.has(QStringLiteral("en"), key), qPrintable(key));
        // Follows the whole way from tab letter to catalogue key to text, so a letter tied to the
        // wrong existing key is caught as well.
        QCOMPARE(c.t(QStringLiteral("en"), Catalogue::tabKeys().value(QLatin1Char('i')), {}),
                 QStringLiteral("INFO!"));
        QCOMPARE(c.t(QStringLiteral("es"), Catalogue::tabKeys().value(QLatin1Char('s')), {}),
                 QStringLiteral("SEÑALES"));
        QCOMPARE(c.t(QStringLiteral("it"), QStringLiteral("save_changes.window_title"), {}),
                 QStringLiteral("Modifica in corso"));
    }

    void chooseLanguage_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("expected");
        QTest::newRow("stored it") << "it"
                                   << "en_US"
                                   << "it";
        QTest::newRow("stored es") << "es"
                                   << "it_IT"
                                   << "es";
        QTest::newRow("stored en on Spanish system") << "en"
                                                     << "es_ES"
                                                     << "en";
        // A stored code the program does not support leads to English; the system locale is not
        // consulted, although Italian would be available here.
        QTest::newRow("stored fr on Italian system") << "fr"
                                                     << "it_IT"
                                                     << "en";
        QTest::newRow("stored upper case is no code") << "IT"
                                                      << "it_IT"
                                                      << "en";
        // With no stored choice the language part of the locale decides and the territory is
        // ignored, so es_AR gives es. Languages without a table, and the C locale, end in English.
        QTest::newRow("none, es_AR") << ""
                                     << "es_AR"
                                     << "es";
        QTest::newRow("none, it_CH") << ""
                                     << "it_CH"
                                     << "it";
        QTest::newRow("none, pt_BR") << ""
                                     << "pt_BR"
                                     << "en";
        QTest::newRow("none, de_DE") << ""
                                     << "de_DE"
                                     << "en";
        QTest::newRow("none, C locale") << ""
                                        << "C"
                                        << "en";
    }
    void chooseLanguage()
    {
        QFETCH(QString, stored);
        QFETCH(QString, locale);
        QFETCH(QString, expected);
        // The locale is built from the row's name, so the result does not depend on the machine
        // running the test.
        QCOMPARE(Catalogue::chooseLanguage(stored, QLocale(locale)), expected);
    }

    void lookup_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariantMap>("params");
        QTest::addColumn<QString>("expected");
        // A named empty map, because a bare {} cannot be streamed into a row with <<.
        const QVariantMap none;
        QTest::newRow("current language") << "es"
                                          << "menu.file" << none << "Archivo";
        QTest::newRow("key in no table") << "it"
                                         << "no.such.key" << none << "no.such.key";
        QTest::newRow("key in no table, with values")
            << "it"
            << "no.such.key" << QVariantMap{{"n", 1}} << "no.such.key";
        QTest::newRow("no values: placeholder kept") << "en"
                                                     << "status.notes" << none << "Notes: {n}";
        QTest::newRow("whole number") << "en"
                                      << "status.notes" << QVariantMap{{"n", 3}} << "Notes: 3";
        QTest::newRow("text value") << "it"
                                    << "status.opened" << QVariantMap{{"name", "giro.json"}}
                                    << "Aperto: giro.json";
        // Inserted values are not scanned again: the {x} inside the value stays as it is and does
        // not count as a missing placeholder.
        QTest::newRow("text with braces inserted as is")
            << "en"
            << "error.save" << QVariantMap{{"err", "bad {x}"}} << "Error saving roadbook: bad {x}";
        QTest::newRow("unused values ignored")
            << "en"
            << "status.notes" << QVariantMap{{"n", 7}, {"other", "x"}} << "Notes: 7";
        QTest::newRow("wrong name: raw text")
            << "en"
            << "audio_panel.note" << QVariantMap{{"num", 4}} << "Voice note {number}";
        // Filling is all or nothing: two of the three values are given, yet neither is inserted,
        // and the raw text comes back.
        QTest::newRow("one of several missing: raw text")
            << "en"
            << "audio_import.summary" << QVariantMap{{"imported", 2}, {"unplaced", 0}}
            << "Voice notes imported: {imported}\nNot positioned: {unplaced}\nMissing audio files: {missing}";
        QTest::newRow("several lines filled") << "es"
                                              << "audio_import.error" << QVariantMap{{"err", "disco lleno"}}
                                              << "Error durante la importación:\ndisco lleno";
        // 0.1 has no exact binary form, so this row makes sure the number is written as 0.1 and
        // not with a tail of further digits.
        QTest::newRow("real number, shortest form")
            << "en"
            << "status.pdf_saved" << QVariantMap{{"path", 0.1}} << "PDF saved to: 0.1";
    }
    void lookup()
    {
        QFETCH(QString, lang);
        QFETCH(QString, key);
        QFETCH(QVariantMap, params);
        QFETCH(QString, expected);
        LangGuard guard;
        Catalogue::instance().setLang(lang);
        // Goes through the free function, which takes no language and uses the one set just above.
        QCOMPARE(vexa::t(key, params), expected);
    }

    void format_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "abc" << true << "abc";
        QTest::newRow("filled twice") << "{n}/{n}" << true << "5/5";
        // One bad brace fails the whole text, even though {n} alone could be filled.
        QTest::newRow("stray closing brace") << "a } b {n}" << false << "";
        QTest::newRow("unclosed brace") << "a {n" << false << "";
        QTest::newRow("empty braces") << "a {} b" << false << "";
        // Doubled braces are not an escape for a literal brace; they are an error.
        QTest::newRow("nested braces") << "{{n}}" << false << "";
        QTest::newRow("unknown name") << "{m}" << false << "";
    }
    void format()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(QString, expected);
        const auto out = Catalogue::format(text, {{QStringLiteral("n"), 5}});
        QCOMPARE(out.has_value(), ok);
        // Failing rows have no result to compare, so their expected column is not used.
        if (ok) QCOMPARE(*out, expected);
    }

    void languageSwitchIgnoresUnknownCodes()
    {
        LangGuard guard;
        Catalogue::instance().setLang(QStringLiteral("it"));
        // An unknown code leaves the current language as it was; it does not fall back to English
        // as chooseLanguage() does. Italian is set first so that the two outcomes can be told
        // apart.
        Catalogue::instance().setLang(QStringLiteral("fr"));
        QCOMPARE(Catalogue::instance().lang(), QStringLiteral("it"));
        QCOMPARE(vexa::t(QStringLiteral("menu.exit")), QStringLiteral("Esci"));
    }

    void trackCorrectionTexts_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("start");
        QTest::newRow("it") << "it"
                            << "Inizia correzione tratto";
        QTest::newRow("es") << "es"
                            << "Iniciar corrección de tramo";
        QTest::newRow("en") << "en"
                            << "Start track section correction";
        // Here an unknown code does yield the English table. The language is passed as an
        // argument, so the current one is not touched and no guard is needed.
        QTest::newRow("unknown language: English table") << "fr"
                                                         << "Start track section correction";
    }
    void trackCorrectionTexts()
    {
        QFETCH(QString, lang);
        QFETCH(QString, start);
        const auto table = Catalogue::instance().trackCorrectionText(lang);
        // Together with the loop below this pins the exact key set: twelve entries, and twelve
        // different names that must each have a text. value() returns an empty string for an
        // absent key, so the loop catches missing entries too.
        QCOMPARE(table.size(), 12);
        QCOMPARE(table.value(QStringLiteral("start")), start);
        const QStringList keys{"start",  "first",   "last",  "guide",  "ready", "dragging",
                               "target", "preview", "apply", "cancel", "done",  "error"};
        for (const QString &k : keys)
            QVERIFY2(!table.value(k).isEmpty(), qPrintable(k));
    }
};

// The class with Q_OBJECT lives in a .cpp file, so the moc output has to be included after it, as
// below.
VEXA_CORE_TEST_MAIN(TestCatalogue)
#include "test_catalogue.moc"
