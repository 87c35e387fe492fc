/*
 * Draws the program's pictures with QPainter into transparent ARGB images. IconDrawing paints the
 * 32 x 32 icon drawing once, with hard edges. ProgramIconImage enlarges it by a whole-pixel factor
 * and smooths it to the size asked for. ProgramIconEngine serves each size Qt requests from
 * ProgramIconImage. CrossPicture paints the 16-pixel cross with antialiasing, and StopCrossIcon
 * pairs a filled red cross with a grey outline for the disabled state.
 */
#include "Pictures.h"

#include "Colours.h"

#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPolygon>

namespace {

using namespace Colours;

// A new QImage's pixels are not set, so the fill is what makes the background transparent.
QImage EmptyImage(int size) {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

constexpr int DrawingSize = 32;

QImage IconDrawing() {
    QImage image = EmptyImage(DrawingSize);
    QPainter p(&image);
    // Without antialiasing every pixel is exactly one of the palette's colours, which whole-pixel
    // enlargement keeps crisp.
    p.setRenderHint(QPainter::Antialiasing, false);

    // The building: pediment, architrave, columns and steps.
    p.setPen(Black);
    p.setBrush(Silver);
    p.drawPolygon(QPolygon({QPoint(2, 12), QPoint(16, 5), QPoint(29, 12)}));
    p.fillRect(2, 13, 28, 3, Silver);
    p.setPen(Grey);
    p.drawLine(2, 15, 29, 15);
    for (int x : {4, 9, 20, 25}) {
        p.fillRect(x, 16, 3, 11, Silver);
        p.setPen(Grey);
        p.drawLine(x + 1, 16, x + 1, 26);
    }
    p.fillRect(1, 27, 30, 2, Grey);
    p.fillRect(0, 29, 32, 2, Silver);
    p.setPen(Black);
    p.drawLine(0, 30, 31, 30);

    // The fluted column in front, and the bowl on it.
    p.fillRect(13, 19, 6, 10, White);
    p.setPen(Grey);
    p.drawLine(14, 19, 14, 28);
    p.drawLine(16, 19, 16, 28);
    p.drawLine(18, 19, 18, 28);
    p.fillRect(12, 18, 8, 1, Grey);
    p.setPen(Black);
    p.setBrush(Olive);
    // Angles are in sixteenths of a degree: starting at 180° and turning 180° counter-clockwise
    // draws the lower half of the ellipse, the bowl.
    p.drawChord(QRect(10, 12, 12, 8), 180 * 16, 180 * 16);

    // The flame: red outside, yellow heart.
    p.setPen(Qt::NoPen);
    p.setBrush(Red);
    p.drawPolygon(QPolygon({QPoint(11, 16), QPoint(12, 10), QPoint(14, 12), QPoint(15, 3),
                            QPoint(18, 9), QPoint(19, 6), QPoint(21, 16)}));
    p.setBrush(Yellow);
    p.drawPolygon(
        QPolygon({QPoint(14, 16), QPoint(15, 11), QPoint(16, 8), QPoint(17, 12), QPoint(18, 16)}));
    p.setPen(Maroon);
    p.drawPoint(15, 3);
    p.end();
    return image;
}

// Qt's own engine would scale the nearest stored size, blurring the drawing.
class ProgramIconEngine final : public QIconEngine {
public:
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        // Draws the pixmap made for the target rectangle's own size, so nothing is scaled after it
        // is made.
        painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override {
        // The smaller side is used, and at least 1, so that a non-square or empty request still
        // gets a square picture.
        const int side = qMax(1, qMin(size.width(), size.height()));
        return QPixmap::fromImage(ProgramIconImage(side));
    }

    // Made once: Qt asks whenever it makes a window, the box for memory running out among them.
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        static const QList<QSize> sizes = [] {
            QList<QSize> made;
            for (int side : ProgramIconSizes()) {
                made.append(QSize(side, side));
            }
            return made;
        }();
        return sizes;
    }

    // The engine holds no state, so a fresh one is a full copy.
    QIconEngine* clone() const override { return new ProgramIconEngine; }
    QString key() const override { return QStringLiteral("ProgramIconEngine"); }
};

QPixmap CrossPicture(const QColor& colour, bool outlineOnly) {
    QImage image = EmptyImage(16);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QPolygonF cross({QPointF(2, 4), QPointF(4, 2), QPointF(8, 6), QPointF(12, 2),
                           QPointF(14, 4), QPointF(10, 8), QPointF(14, 12), QPointF(12, 14),
                           QPointF(8, 10), QPointF(4, 14), QPointF(2, 12), QPointF(6, 8)});
    // The filled cross gets an edge in a darker shade of its colour; the outline alone uses the
    // colour itself.
    p.setPen(QPen(outlineOnly ? colour : colour.darker(160), 1));
    p.setBrush(outlineOnly ? QBrush(Qt::NoBrush) : QBrush(colour));
    p.drawPolygon(cross);
    p.end();
    return QPixmap::fromImage(image);
}

} // namespace

QIcon ProgramIcon() {
    return QIcon(new ProgramIconEngine);
}

QList<int> ProgramIconSizes() {
    return {16, 24, 32, 48, 64, 128, 256};
}

QImage ProgramIconImage(int size) {
    // Drawn on the first call and kept for the rest of the run.
    static const QImage drawing = IconDrawing();
    // The factor rounds up to the next multiple of 32. For 48 it is 2, so the drawing is enlarged
    // to 64 and then smoothed to 48. For 16 it is 1, so the 32 x 32 drawing is smoothed down. For
    // 256 it is 8, so the image comes out at exactly 256.
    const int factor = (size + DrawingSize - 1) / DrawingSize;
    const QImage whole = factor == 1
                             ? drawing
                             : drawing.scaled(DrawingSize * factor, DrawingSize * factor,
                                              Qt::IgnoreAspectRatio, Qt::FastTransformation);
    // Exact multiples are returned unsmoothed, so every pixel stays a sharp square.
    if (whole.width() == size) {
        return whole;
    }
    return whole.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QIcon StopCrossIcon() {
    QIcon icon;
    // Only Normal and Disabled are given; Qt makes the other modes from these.
    icon.addPixmap(CrossPicture(Red, false), QIcon::Normal);
    icon.addPixmap(CrossPicture(Grey, true), QIcon::Disabled);
    return icon;
}
