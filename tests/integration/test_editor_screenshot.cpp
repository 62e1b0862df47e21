#include <QApplication>

#include "editorfixture.h"
#include "testmain.h"
#include "track/trackmath.h"

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScrollArea>
#include <QWebEngineView>
#include <QtTest>

using namespace vexa;

namespace {

int countPixels(const QImage &image, const QRect &area, const std::function<bool(const QColor &)> &match)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += match(image.pixelColor(x, y));
    return n;
}

} // namespace

// The editor after a GPX load, as the user first sees it, saved to build/screenshots/ for a
// look by eye; the checks below catch a view that stayed empty.
class TestEditorScreenshot : public QObject
{
    Q_OBJECT

    test::EditorFixture m_f;

private Q_SLOTS:
    void loadedGpx()
    {
        QString why;
        QVERIFY2(m_f.start(&why), qPrintable(why));
        QVERIFY2(m_f.loadGpx(test::realGpx(QStringLiteral("togeojson__blue_hills.gpx")), &why),
                 qPrintable(why));
        MainWindow &w = *m_f.w;
        const int notes = count_notes(w.database_traccia);
        QCOMPARE(w.lbl_note->text(), QString::number(notes));
        QCOMPARE(w.lbl_km->text(), QString::number(total_km(w.database_traccia), 'f', 2));
        QCOMPARE(w._note_widgets_by_num.value(1)->lbl_prog->text(), QStringLiteral("0.00"));
        static const QRegularExpression coords(QStringLiteral("^-?\\d+\\.\\d{6}º    -?\\d+\\.\\d{6}º$"));
        QVERIFY(coords.match(w._note_widgets_by_num.value(2)->coord_lbl->text()).hasMatch());

        // The program's own view after a load: recentred on the start. Grabbed one event-loop
        // turn after the page reported the map drawn and still.
        QVERIFY(m_f.waitIdle());
        QCoreApplication::processEvents();
        const QImage shot = w.grab().toImage();
        const QString dir =
            QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../screenshots"));
        QDir().mkpath(dir);
        QVERIFY(shot.save(QDir(dir).filePath(QStringLiteral("editor_gpx.png"))));

        const QRect map = QRect(w.web->mapTo(&w, QPoint()), w.web->size());
        const int track = countPixels(shot, map, [](const QColor &c) {
            return c.red() > 200 && c.green() > 80 && c.green() < 150 && c.blue() < 60; // #ff6d00
        });
        const int notePoints = countPixels(shot, map, [](const QColor &c) {
            return c.red() > 200 && c.green() < 80 && c.blue() < 80; // #e53935
        });
        QVERIFY2(track > 300, qPrintable(QString::number(track)));
        QVERIFY2(notePoints > 20, qPrintable(QString::number(notePoints)));

        // The first rows are on screen: dark text on the white sheet.
        const QRect sheet =
            QRect(w.note_scroll->viewport()->mapTo(&w, QPoint()), w.note_scroll->viewport()->size());
        const int ink = countPixels(shot, sheet, [](const QColor &c) { return c.lightness() < 80; });
        QVERIFY2(ink > 2000, qPrintable(QString::number(ink)));
    }

    // The help guides' picture of the window: the drawn sample roadbook opened, its first rows
    // on screen with their diagrams, icons and texts.
    void drawnRoadbook()
    {
        MainWindow &w = *m_f.w;
        w.file_modificato_flag = false;
        w._apri_roadbook_file(test::dataFile(QStringLiteral("roadbook/blue_hills_drawn.json")));
        QCOMPARE(w.title_edit->text(), QStringLiteral("Blue Hills, Massachusetts"));
        QVERIFY(w._note_widgets_by_num.size() > 10);
        QVERIFY(m_f.waitIdle());
        QCoreApplication::processEvents();
        const QImage shot = w.grab().toImage();
        const QString dir =
            QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../screenshots"));
        QDir().mkpath(dir);
        QVERIFY(shot.save(QDir(dir).filePath(QStringLiteral("editor_roadbook.png"))));
        const QRect sheet =
            QRect(w.note_scroll->viewport()->mapTo(&w, QPoint()), w.note_scroll->viewport()->size());
        const int ink = countPixels(shot, sheet, [](const QColor &c) { return c.lightness() < 80; });
        QVERIFY2(ink > 2000, qPrintable(QString::number(ink)));
    }
};

VEXA_GUI_TEST_MAIN(TestEditorScreenshot)
#include "test_editor_screenshot.moc"
