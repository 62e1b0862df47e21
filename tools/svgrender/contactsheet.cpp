// Lays rendered icons out on one sheet to review them by eye:
//   vexa-contactsheet OUT.png TILE_H IN.png...
// Each icon shows at the tab's tile height and at twice that, with its file name; a new tab
// prefix starts a new line.

#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdio>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.size() < 3 || args[1].toInt() <= 0) {
        std::fprintf(stderr, "usage: vexa-contactsheet OUT.png TILE_H IN.png...\n");
        return 2;
    }
    const QString out = args.takeFirst();
    const int tileH = args.takeFirst().toInt();
    std::sort(args.begin(), args.end(), [](const QString &a, const QString &b) {
        return QFileInfo(a).fileName().toLower() < QFileInfo(b).fileName().toLower();
    });

    const int columns = 8;
    const int cellW = tileH * 3 + 40, cellH = tileH * 2 + 26;
    // Cells in order, with a line break before each new tab prefix.
    QList<QPoint> cells;
    int col = 0, row = 0;
    QChar last;
    for (const QString &path : args) {
        const QChar prefix = QFileInfo(path).fileName().at(0).toLower();
        if (!cells.isEmpty() && (prefix != last || col == columns)) {
            col = 0;
            ++row;
        }
        last = prefix;
        cells.append(QPoint(col++, row));
    }
    QImage sheet(columns * cellW, (row + 1) * cellH, QImage::Format_ARGB32);
    sheet.fill(Qt::white);
    QPainter p(&sheet);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11);
    p.setFont(font);
    int failures = 0;
    for (int i = 0; i < args.size(); ++i) {
        const QImage icon(args[i]);
        const QPoint origin(cells[i].x() * cellW + 6, cells[i].y() * cellH + 4);
        if (icon.isNull()) {
            std::fprintf(stderr, "%s: not an image\n", qPrintable(args[i]));
            ++failures;
            continue;
        }
        const QImage small = icon.scaledToHeight(tileH, Qt::SmoothTransformation);
        const QImage big = icon.scaledToHeight(tileH * 2, Qt::SmoothTransformation);
        p.drawImage(origin + QPoint(0, tileH / 2), small);
        p.drawImage(origin + QPoint(small.width() + 12, 0), big);
        p.setPen(Qt::black);
        p.drawText(QRect(origin.x(), origin.y() + tileH * 2 + 2, cellW - 8, 18), Qt::AlignLeft,
                   QFileInfo(args[i]).completeBaseName());
        p.setPen(QColor(220, 220, 220));
        p.drawRect(cells[i].x() * cellW, cells[i].y() * cellH, cellW - 1, cellH - 1);
    }
    p.end();
    if (!sheet.save(out, "PNG")) {
        std::fprintf(stderr, "%s: cannot write\n", qPrintable(out));
        return 1;
    }
    return failures == 0 ? 0 : 1;
}
