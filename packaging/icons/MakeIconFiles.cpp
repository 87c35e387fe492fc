// Writes the program's icon as the desktop's icon theme wants it, from the same drawing the
// window shows: a PNG at each size the theme asks for, and a scalable SVG in which each run of
// same-coloured pixels of the 32 x 32 drawing is one rectangle.
//
//     morvane-icon-files OUTPUT_FOLDER ICON_NAME

#include "Pictures.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTextStream>

#include <cstdio>

namespace {

bool WriteSvg(const QString& path) {
    const QImage drawing = ProgramIconImage(32);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return false;
    }
    QTextStream svg(&file);
    svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"32\" height=\"32\" "
           "viewBox=\"0 0 32 32\" shape-rendering=\"crispEdges\">\n";
    for (int y = 0; y < drawing.height(); ++y) {
        for (int x = 0; x < drawing.width();) {
            const QRgb colour = drawing.pixel(x, y);
            int end = x + 1;
            while (end < drawing.width() && drawing.pixel(end, y) == colour) {
                ++end;
            }
            if (qAlpha(colour) != 0) {
                svg << "<rect x=\"" << x << "\" y=\"" << y << "\" width=\"" << end - x
                    << "\" height=\"1\" fill=\"" << QColor(colour).name() << "\"";
                if (qAlpha(colour) != 255) {
                    svg << " fill-opacity=\"" << qAlpha(colour) / 255.0 << "\"";
                }
                svg << "/>\n";
            }
            x = end;
        }
    }
    svg << "</svg>\n";
    svg.flush();
    return file.error() == QFileDevice::NoError;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: morvane-icon-files OUTPUT_FOLDER ICON_NAME\n");
        return 2;
    }
    // Painting into images needs no screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const QDir output(QString::fromLocal8Bit(argv[1]));
    const QString name = QString::fromLocal8Bit(argv[2]);

    for (int size : ProgramIconSizes()) {
        const QString folder = QStringLiteral("%1x%1/apps").arg(size);
        const QString path = output.filePath(folder + u'/' + name + QStringLiteral(".png"));
        if (!output.mkpath(folder) || !ProgramIconImage(size).save(path, "PNG")) {
            std::fprintf(stderr, "morvane-icon-files: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    const QString svgPath =
        output.filePath(QStringLiteral("scalable/apps/") + name + QStringLiteral(".svg"));
    if (!output.mkpath(QStringLiteral("scalable/apps")) || !WriteSvg(svgPath)) {
        std::fprintf(stderr, "morvane-icon-files: cannot write %s\n", qPrintable(svgPath));
        return 1;
    }
    return 0;
}
