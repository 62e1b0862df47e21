/*
 * Drives the token dialog without a user, through a ScriptedDialogs object that hands out queued
 * answers and records the boxes shown. Each test prepares an INI file or leaves it absent, runs
 * the dialog on that path, then checks the return value, the recorded boxes and what the file
 * holds afterwards. Answers must be queued before the dialog starts, in the order in which its
 * boxes will ask for them. The last test reads a stored token without any dialog.
 */
#include <QApplication>

#include "common/catalogue.h"
#include "map/maptoken.h"
#include "map/maptokendialog.h"
#include "scripteddialogs.h"
#include "testmain.h"

#include <QFile>
#include <QSettings>
#include <QtTest>

using namespace vexa;
using vexa::test::ScriptedDialogs;

class TestMapTokenDialog : public QObject
{
    Q_OBJECT
private:
    // One temporary folder serves the whole test object, so init() deletes the settings file
    // before each test function and data row. Without that, a token stored by one row would be the
    // starting value of the next.
    QTemporaryDir m_dir;
    QString settingsFile() const { return m_dir.filePath(QStringLiteral("settings.ini")); }

private Q_SLOTS:
    void init() { QFile::remove(settingsFile()); }

    // Each row: the stored value before, the inputs typed in turn (no more inputs: Cancel),
    // what the dialog returns, what the store holds afterwards, and how many warnings.
    void loop_data()
    {
        QTest::addColumn<QVariant>("before");
        QTest::addColumn<QStringList>("inputs");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<QVariant>("after");
        QTest::addColumn<int>("warnings");
        // An invalid QVariant stands for a missing key. QSettings::value returns the same for a
        // key that isn't there, so the comparison after the run needs no special case.
        const QVariant absent;
        QTest::newRow("pasted with blanks and quotes")
            << absent << QStringList{QStringLiteral("  \"pk.ab.cd\" ")} << true
            << QVariant(QStringLiteral("pk.ab.cd")) << 0;
        QTest::newRow("empty removes the key") << QVariant(QStringLiteral("pk.old.one"))
                                               << QStringList{QStringLiteral("  ")} << true << absent << 0;
        QTest::newRow("secret refused, then valid")
            << absent << QStringList{QStringLiteral("sk.aa.bb"), QStringLiteral("pk.aa.bb")} << true
            << QVariant(QStringLiteral("pk.aa.bb")) << 1;
        QTest::newRow("invalid twice, then cancel keeps the old value")
            << QVariant(QStringLiteral("pk.old.one"))
            << QStringList{QStringLiteral("nonsense"), QStringLiteral("pk.")} << false
            << QVariant(QStringLiteral("pk.old.one")) << 2;
        QTest::newRow("cancel at once") << absent << QStringList{} << false << absent << 0;
    }
    void loop()
    {
        QFETCH(QVariant, before);
        QFETCH(QStringList, inputs);
        QFETCH(bool, stored);
        QFETCH(QVariant, after);
        QFETCH(int, warnings);
        // The braces matter: QSettings writes its changes to the file when it is destroyed, which
        // happens here before the dialog opens the same path.
        if (before.isValid()) {
            QSettings s(settingsFile(), QSettings::IniFormat);
            s.setValue(QStringLiteral("mapbox/token"), before);
        }
        ScriptedDialogs dialogs;
        // A refused input needs two answers, the text and the OK for its warning. For "sk.aa.bb"
        // then "pk.aa.bb" the queue is text, OK, text. Blank input is valid and gets no OK.
        for (const QString &in : inputs) {
            dialogs.answer(in);
            if (!token_mapbox_valido(in)) dialogs.answerButton(QMessageBox::Ok); // the warning that follows
        }
        MapTokenDialog dlg(dialogs, nullptr, settingsFile());
        const std::optional<QString> result = dlg.configura_token_mapbox();
        QCOMPARE(result.has_value(), stored);

        QSettings s(settingsFile(), QSettings::IniFormat);
        QCOMPARE(s.value(QStringLiteral("mapbox/token")), after);
        // After blank input the key is gone, yet the result still has a value, an empty string.
        // That keeps "token removed" apart from "cancelled", which returns no value.
        if (stored) QCOMPARE(*result, after.toString());

        int textBoxes = 0, warned = 0, infos = 0;
        for (const auto &b : dialogs.shown) {
            QCOMPARE(b.title, t(QStringLiteral("mapbox.title")));
            if (b.kind == QLatin1String("text")) {
                ++textBoxes;
                QCOMPARE(b.text, t(QStringLiteral("mapbox.prompt")));
            } else if (b.icon == QMessageBox::Warning) {
                ++warned;
                QCOMPARE(b.text, t(QStringLiteral("mapbox.invalid")));
            } else if (b.icon == QMessageBox::Information) {
                ++infos;
                QCOMPARE(b.text, t(QStringLiteral("mapbox.saved")));
            }
        }
        QCOMPARE(warned, warnings);
        // A cancelled run shows one text box more than there are inputs, the one that gets
        // cancelled: two invalid inputs make three boxes. A stored run ends at its last input.
        QCOMPARE(textBoxes, inputs.size() + (stored ? 0 : 1));
        // The saved message also appears when blank input removes the key, since that counts as
        // stored.
        QCOMPARE(infos, stored ? 1 : 0);
    }

    // A rejected input comes back as the next proposal; the first is the stored value as is.
    void proposals()
    {
        {
            QSettings s(settingsFile(), QSettings::IniFormat);
            s.setValue(QStringLiteral("mapbox/token"), QStringLiteral("  raw stored "));
        }
        // One answer is queued, so the second prompt finds the script used up and counts as
        // cancelled.
        ScriptedDialogs dialogs;
        dialogs.answer(QStringLiteral("sk.bad.one"));
        MapTokenDialog dlg(dialogs, nullptr, settingsFile());
        QVERIFY(!dlg._richiedi_token_mapbox());
        QStringList initial;
        // For text boxes the recorder keeps the proposed text in the field dir.
        for (const auto &b : dialogs.shown)
            if (b.kind == QLatin1String("text")) initial << b.dir;
        QCOMPARE(initial, (QStringList{QStringLiteral("  raw stored "), QStringLiteral("sk.bad.one")}));
    }

    // A store that cannot be written reports the error box and stores nothing.
    void storeError()
    {
        // A plain file takes the place of the parent folder, so settings.ini can't be created
        // below it, whatever rights the user running the test has.
        const QString blocker = m_dir.filePath(QStringLiteral("not-a-folder"));
        QFile f(blocker);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        ScriptedDialogs dialogs;
        dialogs.answer(QStringLiteral("pk.aa.bb"));
        MapTokenDialog dlg(dialogs, nullptr, blocker + QStringLiteral("/settings.ini"));
        QVERIFY(!dlg.configura_token_mapbox());
        QCOMPARE(dialogs.last().icon, QMessageBox::Critical);
        QCOMPARE(dialogs.last().text, t(QStringLiteral("mapbox.save_error")));
        QCOMPARE(MapTokenDialog::storedToken(blocker + QStringLiteral("/settings.ini")), QString());
    }

    // At start a stored value of the wrong form counts as none.
    void storedTokenAtStart_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("expected");
        QTest::newRow("valid") << "pk.aa.bb"
                               << "pk.aa.bb";
        QTest::newRow("quoted") << "'pk.aa.bb'"
                                << "pk.aa.bb";
        QTest::newRow("secret") << "sk.aa.bb"
                                << "";
        QTest::newRow("garbage") << "hello"
                                 << "";
    }
    void storedTokenAtStart()
    {
        QFETCH(QString, stored);
        QFETCH(QString, expected);
        {
            QSettings s(settingsFile(), QSettings::IniFormat);
            // The text is written directly, past the dialog's check, as a hand-edited file might
            // hold it. storedToken then has to clean or drop it by itself, while the prompt in
            // proposals() shows the raw text.
            s.setValue(QStringLiteral("mapbox/token"), stored);
        }
        QCOMPARE(MapTokenDialog::storedToken(settingsFile()), expected);
    }
};

VEXA_GUI_TEST_MAIN(TestMapTokenDialog)
#include "test_maptokendialog.moc"
