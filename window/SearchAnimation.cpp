/*
 * Draws a fixed page under a magnifying glass whose centre takes one of FrameCount places around
 * an ellipse. A timer fires every FrameMilliseconds, moves Frame_ on by one and asks for a
 * repaint. Start only starts that timer. Stop stops it, sets the frame back to 0 and repaints, so
 * the next Start begins from the first picture.
 */
#include "SearchAnimation.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

namespace {

// Twelve frames at 80 ms each make one loop of the glass last 960 ms.
constexpr int FrameMilliseconds = 80;

} // namespace

SearchAnimation::SearchAnimation(QWidget* parent) : QWidget(parent) {
    Timer_.setInterval(FrameMilliseconds);
    connect(&Timer_, &QTimer::timeout, this, [this] {
        Frame_ = (Frame_ + 1) % FrameCount;
        update();
    });
}

void SearchAnimation::Start() {
    Timer_.start();
}

void SearchAnimation::Stop() {
    Timer_.stop();
    Frame_ = 0;
    update();
}

void SearchAnimation::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    // The page: a sheet with a folded corner and rows of text.
    const QRectF page(6.5, 3.5, 28, 37);
    QPainterPath sheet;
    sheet.moveTo(page.topLeft());
    sheet.lineTo(page.right() - 7, page.top());
    sheet.lineTo(page.right(), page.top() + 7);
    sheet.lineTo(page.bottomRight());
    sheet.lineTo(page.bottomLeft());
    sheet.closeSubpath();
    painter.setPen(QPen(QColor(0x40, 0x40, 0x40), 1));
    painter.setBrush(Qt::white);
    painter.drawPath(sheet);
    painter.drawLine(QPointF(page.right() - 7, page.top()),
                     QPointF(page.right() - 7, page.top() + 7));
    painter.drawLine(QPointF(page.right() - 7, page.top() + 7),
                     QPointF(page.right(), page.top() + 7));
    painter.setPen(QPen(QColor(0x00, 0x00, 0x80), 1.5));
    for (int row = 0; row < 7; ++row) {
        const qreal y = page.top() + 9 + row * 4;
        const qreal right = page.right() - 4 - (row % 3) * 5;
        painter.drawLine(QPointF(page.left() + 4, y), QPointF(page.left() + 8, y));
        painter.drawLine(QPointF(page.left() + 10, y), QPointF(right, y));
    }

    // The glass circles over the page, one turn per loop of the clip.
    const double angle = 2 * std::numbers::pi * Frame_ / FrameCount;
    // The centre runs round an ellipse about (22, 21), 7 across and 6 down. Frame 0 puts it at
    // (29, 21); frame 3, a quarter turn on, puts it at (22, 27).
    const QPointF centre(22 + 7 * std::cos(angle), 21 + 6 * std::sin(angle));
    const qreal radius = 8;
    const QPointF handleStart = centre + QPointF(radius * 0.72, radius * 0.72);
    painter.setPen(QPen(QColor(0x80, 0x50, 0x20), 4, Qt::SolidLine, Qt::RoundCap));
    // The handle is drawn first, so the half-transparent lens is painted over its inner end.
    painter.drawLine(handleStart, handleStart + QPointF(8, 8));
    painter.setPen(QPen(QColor(0x30, 0x30, 0x30), 2.5));
    painter.setBrush(QColor(0xA0, 0xD8, 0xFF, 0x90));
    painter.drawEllipse(centre, radius, radius);
    painter.setPen(QPen(QColor(255, 255, 255, 0xC0), 1.5));
    painter.drawArc(QRectF(centre.x() - 5, centre.y() - 5, 10, 10), 100 * 16, 70 * 16);
}
