// Writes the program's icon as a Windows .ico file, from the same drawing the window shows: one
// PNG-compressed image at each size Windows picks from (Vista and later read PNG entries). It
// runs on the build machine during a cross build, where the Windows programs cannot run.
//
//     morvane-windows-icon OUTPUT.ico

#include "Pictures.h"

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>

#include <cstdio>

namespace {

void AppendLittleEndian(QByteArray& bytes, quint32 value, int size) {
    for (int i = 0; i < size; ++i) {
        bytes.append(char((value >> (8 * i)) & 0xFF));
    }
}

QByteArray IconFile() {
    const QList<int> sizes = {16, 20, 24, 32, 40, 48, 64, 128, 256};
    QList<QByteArray> images;
    for (int size : sizes) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!ProgramIconImage(size).save(&buffer, "PNG")) {
            return {};
        }
        images.append(png);
    }
    // The directory: reserved 0, type 1 (icon), the count; then an entry of 16 bytes per image.
    QByteArray file;
    AppendLittleEndian(file, 0, 2);
    AppendLittleEndian(file, 1, 2);
    AppendLittleEndian(file, quint32(sizes.size()), 2);
    quint32 offset = 6 + 16 * quint32(sizes.size());
    for (qsizetype i = 0; i < sizes.size(); ++i) {
        const quint32 side = sizes[i] == 256 ? 0 : quint32(sizes[i]); // 0 stands for 256
        AppendLittleEndian(file, side, 1);
        AppendLittleEndian(file, side, 1);
        AppendLittleEndian(file, 0, 1);  // no palette
        AppendLittleEndian(file, 0, 1);  // reserved
        AppendLittleEndian(file, 1, 2);  // colour planes
        AppendLittleEndian(file, 32, 2); // bits per pixel
        AppendLittleEndian(file, quint32(images[i].size()), 4);
        AppendLittleEndian(file, offset, 4);
        offset += quint32(images[i].size());
    }
    for (const QByteArray& image : images) {
        file.append(image);
    }
    return file;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: morvane-windows-icon OUTPUT.ico\n");
        return 2;
    }
    // Painting into images needs no screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const QByteArray icon = IconFile();
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (icon.isEmpty() || !file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(icon) != icon.size() || !file.flush()) {
        std::fprintf(stderr, "morvane-windows-icon: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
