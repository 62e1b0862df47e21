/*
 * Checks the logo box of the main window: which picture it starts with, how a press on it lets the
 * user choose another, and how the picture follows the label's height. The window keeps the
 * full-size image in logo_pix and shows a scaled copy in the label, so the tests look at both. A
 * picture that cannot be loaded never brings up a message: at start the box stays blank, and later
 * the old logo remains.
 */
#include <QApplication>

#include "testmain.h"
#include "windowfixture.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>

using vexa::MainWindow;
using vexa::test::ScriptedDialogs;
using namespace vexa::test;

class TestLogo : public QObject
{
    Q_OBJECT

    WindowFixture m_fx;

    vexa::MainWindowOptions options(const QString &dir = QString()) { return m_fx.options(dir); }

private Q_SLOTS:
    void init() { m_fx.startCase(); }

    void logoAtStart()
    {
        // The shipped logo, from the laid-out program folder.
        {
            // The block ends this window's life before the next one is built with a changed
            // setting.
            ScriptedDialogs dialogs;
            MainWindow w(&dialogs, nullptr, options(vexa::test::resourceDir()));
            QCOMPARE(w.default_logo_path, vexa::shippedLogoPath(vexa::test::resourceDir()));
            QCOMPARE(w.logo_path, w.default_logo_path);
            QVERIFY(!w.logo_pix.isNull());
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            // The layout may still be changing the label's height after the window appears, so the
            // comparison is retried until copy and label agree.
            QTRY_COMPARE(w.logo->pixmap().height(), w.logo->height());
            // The kept image must have the file's own size, not that of the scaled copy.
            QCOMPARE(w.logo_pix.size(), QImage(w.default_logo_path).size());
        }
        // A missing default logo leaves the box blank, silently.
        {
            // Written before the window is built, because the logo is loaded during construction.
            // The file is never created.
            store().setValue(vexa::setting::DEFAULT_LOGO,
                             m_fx.programDir.filePath(QStringLiteral("none.png")));
            ScriptedDialogs dialogs;
            MainWindow w(&dialogs, nullptr, options());
            QVERIFY(w.logo_pix.isNull());
            QVERIFY(w.logo->pixmap().isNull());
            QVERIFY(dialogs.shown.isEmpty());
        }
    }

    void chooseLogo_data()
    {
        QTest::addColumn<QString>("chosen"); // file name in the temp folder; "" cancels
        QTest::addColumn<bool>("changes");
        QTest::newRow("cancelled") << "" << false;
        // The name passes the chooser's filter, but the content is plain text, so only trying to
        // load it can reveal the problem.
        QTest::newRow("not an image") << "notes.png" << false;
        QTest::newRow("missing file") << "gone.png" << false;
        QTest::newRow("image") << "club.png" << true;
    }

    void chooseLogo()
    {
        QFETCH(QString, chosen);
        QFETCH(bool, changes);
        QTemporaryDir dir;
        patternImage(600, 200).save(dir.filePath(QStringLiteral("club.png")));
        QFile text(dir.filePath(QStringLiteral("notes.png")));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("just text, not a picture");
        text.close();

        ScriptedDialogs dialogs;
        MainWindow w(&dialogs, nullptr, options(vexa::test::resourceDir()));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QString oldPath = w.logo_path;
        // The key changes when a pixmap is replaced, even by an equal picture, so an unchanged key
        // shows that the old one was left untouched.
        const qint64 oldKey = w.logo_pix.cacheKey();
        // Queued before the press, because the chooser runs inside the mouse event. An empty
        // string is what a cancelled chooser returns.
        dialogs.answer(chosen.isEmpty() ? QString() : dir.filePath(chosen));

        // A press on the logo opens the chooser in the current logo's folder.
        QTest::mousePress(w.logo, Qt::LeftButton);
        QCOMPARE(dialogs.shown.size(), 1);
        QCOMPARE(dialogs.last().kind, QStringLiteral("open"));
        QCOMPARE(dialogs.last().title, QStringLiteral("Scegli logo"));
        QCOMPARE(dialogs.last().filter, QStringLiteral("Immagini (*.png *.jpg *.jpeg)"));
        QCOMPARE(dialogs.last().dir, QFileInfo(oldPath).absolutePath());

        if (changes) {
            QCOMPARE(w.logo_path, dir.filePath(chosen));
            QCOMPARE(w.logo_pix.size(), QSize(600, 200));
            QCOMPARE(w.logo->pixmap().height(), w.logo->height());
        } else {
            QCOMPARE(w.logo_path, oldPath);
            QCOMPARE(w.logo_pix.cacheKey(), oldKey);
        }
        // The logo is not part of the roadbook's unsaved changes, so even a successful choice
        // leaves the flag clear.
        QVERIFY(!w.file_modificato_flag);
        QCOMPARE(dialogs.shown.size(), 1); // no message either way
    }

    void logoRescalesFromFullImage()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("club.png"));
        patternImage(900, 300).save(path);
        ScriptedDialogs dialogs;
        MainWindow w(&dialogs, nullptr, options());
        // A path of blanks counts as no path and is refused.
        QVERIFY(!w._set_logo_from_path(QStringLiteral("   ")));
        QVERIFY(w._set_logo_from_path(path));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Free the label from its layout so the test sets its height.
        w.logo_box->layout()->removeWidget(w.logo);
        // resize() never goes below the minimum size, so a larger minimum would keep the label
        // from reaching 8 and 3.
        w.logo->setMinimumSize(1, 1);
        // The order matters: 150 comes after 3, so a copy enlarged from the 3-pixel one would be
        // visibly blurred. Height alone sets the scale: at 150 the 900 x 300 image becomes 450
        // wide, more than the label's 400.
        for (int h : {8, 3, 150}) {
            w.logo->resize(400, h); // the event filter rescales on every resize
            QCOMPARE(w.logo->pixmap().height(), h);
        }
        // After shrinking, the large copy is as sharp as one made straight from the full image.
        const QImage expected = w.logo_pix.scaledToHeight(150, Qt::SmoothTransformation).toImage();
        QCOMPARE(w.logo->pixmap().toImage(), expected);
    }
};

VEXA_GUI_TEST_MAIN(TestLogo)
#include "test_logo.moc"
