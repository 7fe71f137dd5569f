/*
 * Draws the task list's pictures with antialiasing into transparent 16 by 16 pixmaps, so they do
 * not depend on the desktop's icon theme. StateIcon picks its shape by index, and PageMarker draws
 * a filled triangle with no outline.
 */
#include "ui/tasks/TaskIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

constexpr int kSize = 16;

QPixmap Blank() {
    QPixmap pixmap(kSize, kSize);
    // A new QPixmap's contents are undefined, so it is cleared first.
    pixmap.fill(Qt::transparent);
    return pixmap;
}

} // namespace

QIcon TaskIcons::StateIcon(int icon) {
    QPixmap pixmap = Blank();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    switch (icon) {
    case 0: { // run
        QPainterPath arrow;
        arrow.moveTo(4, 2.5);
        arrow.lineTo(13.5, 8);
        arrow.lineTo(4, 13.5);
        arrow.closeSubpath();
        p.setPen(QPen(QColor(0, 100, 0), 1));
        p.setBrush(QColor(40, 170, 60));
        p.drawPath(arrow);
        break;
    }
    case 1: // stop
        p.setPen(QPen(QColor(120, 0, 0), 1));
        p.setBrush(QColor(210, 40, 40));
        p.drawRoundedRect(QRectF(3.5, 3.5, 9, 9), 1.5, 1.5);
        break;
    case 2: // scheduled
        p.setPen(QPen(QColor(0, 0, 110), 1.2));
        p.setBrush(QColor(255, 250, 220));
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        p.drawLine(QPointF(8, 8), QPointF(8, 4));
        p.drawLine(QPointF(8, 8), QPointF(11, 9.5));
        break;
    // Any other index gives the blank picture rather than an error.
    default:
        break;
    }
    return QIcon(pixmap);
}

QIcon TaskIcons::PageMarker() {
    QPixmap pixmap = Blank();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath arrow;
    arrow.moveTo(5, 4);
    arrow.lineTo(11, 8);
    arrow.lineTo(5, 12);
    arrow.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 128));
    p.drawPath(arrow);
    return QIcon(pixmap);
}
