/*
 * Sends a synthetic drag enter and drop of a GPX file to the map's input widget, then checks that
 * the track was loaded and that the web view still shows the same page.
 */
#include <QApplication>

#include "editorfixture.h"
#include "testmain.h"

#include <QDropEvent>
#include <QMimeData>
#include <QWebEngineView>
#include <QtTest>

using namespace vexa;

// A GPX file dropped on the map is the editor's to import: the web view neither opens it nor
// navigates away from the map page.
class TestEditorDrop : public QObject
{
    Q_OBJECT

    test::EditorFixture m_f;

private Q_SLOTS:
    void gpxDroppedOnTheMap()
    {
        QString why;
        QVERIFY2(m_f.start(&why), qPrintable(why));
        MainWindow &w = *m_f.w;
        // Taken before the drop, as the reference for the navigation check at the end.
        const QUrl page = w.web->url();
        QWidget *target = m_f.mapInput();
        QVERIFY(target);

        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(test::dataFile(QStringLiteral("gpx/encoding_utf-8.gpx")))});
        const QPoint pos(target->width() / 2, target->height() / 2);
        // Qt creates drag events ignored, so the acceptance checked below must come from a
        // handler.
        QDragEnterEvent enter(pos, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QVERIFY(enter.isAccepted());
        // Set before the drop is sent, so the answer is ready whenever the import asks.
        m_f.dialogs.answerButton(QMessageBox::No); // the thinning offer
        QDropEvent drop(QPointF(pos), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);

        // Polls for up to 10 s, so the import may finish after sendEvent returns; the cast gives
        // both sides the same type, as the comparison needs.
        QTRY_COMPARE_WITH_TIMEOUT(int(w.database_traccia.size()), 3, 10000);
        QCOMPARE(w.nome_file_gpx, QStringLiteral("encoding_utf-8"));
        QVERIFY(m_f.waitIdle());
        QCOMPARE(w.web->url(), page);
        // In a document without this function typeof gives "undefined" rather than throwing, so a
        // replaced page fails the comparison.
        QCOMPARE(m_f.js(QStringLiteral("typeof window.sourceData")).toString(), QStringLiteral("function"));
    }
};

VEXA_GUI_TEST_MAIN(TestEditorDrop)
#include "test_editor_drop.moc"
