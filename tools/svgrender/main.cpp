// Renders SVG sources to PNG at build time, so the shipped pictures stay reviewable text.
//   vexa-svgrender --height H OUT_DIR IN.svg...
// Each picture keeps its view box's aspect ratio at the given height; OUT_DIR/<base>.png.

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>
#include <csignal>
#include <cstdio>

int main(int argc, char **argv)
{
    std::signal(SIGXFSZ, SIG_IGN); // a file-size limit is a write error, never a silent kill
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    int height = 0;
    if (args.size() >= 2 && args[0] == QLatin1String("--height")) {
        height = args[1].toInt();
        args = args.mid(2);
    }
    if (height <= 0 || args.size() < 2) {
        std::fprintf(stderr, "usage: vexa-svgrender --height H OUT_DIR IN.svg...\n");
        return 2;
    }
    const QString outDir = args.takeFirst();
    if (!QDir().mkpath(outDir)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(outDir));
        return 1;
    }
    int failures = 0;
    for (const QString &in : args) {
        QSvgRenderer renderer(in);
        if (!renderer.isValid()) {
            std::fprintf(stderr, "%s: not a readable SVG\n", qPrintable(in));
            ++failures;
            continue;
        }
        const QRectF box = renderer.viewBoxF();
        const double aspect = box.height() > 0 ? box.width() / box.height() : 1.0;
        const int width = std::max(1, int(std::lround(height * aspect)));
        QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            renderer.render(&painter, QRectF(0, 0, width, height));
        }
        const QString out = QDir(outDir).filePath(QFileInfo(in).completeBaseName() + ".png");
        if (!image.save(out, "PNG")) {
            std::fprintf(stderr, "%s: cannot write\n", qPrintable(out));
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
