// The program's icon at the sizes the desktop asks for: the window's and the installed files'
// come from the one drawing, crisp where the size is a multiple of it.

#include "Pictures.h"

#include <QtTest>

class PicturesTest : public QObject {
    Q_OBJECT

private slots:
    void iconHasItsSize_data();
    void iconHasItsSize();
    void multiplesKeepEveryPixelSquare();
    void windowIconAnswersEveryThemeSize();
};

void PicturesTest::iconHasItsSize_data() {
    QTest::addColumn<int>("size");
    for (int size : {1, 16, 22, 24, 32, 48, 64, 96, 128, 256, 300}) {
        QTest::addRow("%d", size) << size;
    }
}

// Drawn at the size asked for, never scaled by whoever shows it; neither empty nor filled.
void PicturesTest::iconHasItsSize() {
    QFETCH(int, size);
    const QPixmap pixmap = ProgramIcon().pixmap(QSize(size, size));
    QCOMPARE(pixmap.size(), QSize(size, size));
    const QImage image = ProgramIconImage(size).convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(image.size(), QSize(size, size));
    if (size >= 16) {
        QVERIFY(qAlpha(image.pixel(0, 0)) == 0);                   // transparent corner
        QVERIFY(qAlpha(image.pixel(size / 2, size * 7 / 8)) != 0); // the column
    }
}

// At 64, 128 and 256 each pixel of the 32 x 32 drawing is a uniform square of the same colour.
void PicturesTest::multiplesKeepEveryPixelSquare() {
    const QImage drawing = ProgramIconImage(32).convertToFormat(QImage::Format_ARGB32);
    for (int size : {64, 128, 256}) {
        const QImage image = ProgramIconImage(size).convertToFormat(QImage::Format_ARGB32);
        const int factor = size / 32;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                if (image.pixel(x, y) != drawing.pixel(x / factor, y / factor)) {
                    QFAIL(
                        qPrintable(QStringLiteral("size %1: pixel %2,%3").arg(size).arg(x).arg(y)));
                }
            }
        }
    }
}

// The taskbar and the window manager read the sizes the icon offers (X11's _NET_WM_ICON).
void PicturesTest::windowIconAnswersEveryThemeSize() {
    const QIcon icon = ProgramIcon();
    QList<QSize> expected;
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        expected.append(QSize(size, size));
    }
    QCOMPARE(icon.availableSizes(), expected);
}

QTEST_MAIN(PicturesTest)
#include "PicturesTest.moc"
