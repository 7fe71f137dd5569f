#include "ui/main/StatusGauge.h"

#include <QPainter>

StatusGauge::StatusGauge(const QColor& bar, QWidget* parent) : QProgressBar(parent), bar_(bar), empty_(Qt::black) {
    setTextVisible(true);
    setAlignment(Qt::AlignCenter);
}

void StatusGauge::SetEmptyColour(const QColor& colour) {
    empty_ = colour;
    update();
}

void StatusGauge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect frame = rect();
    const QRect inside = frame.adjusted(1, 1, -1, -1);
    painter.fillRect(frame, QColor(0x20, 0x20, 0x20));
    painter.fillRect(inside, empty_.darker(130));

    const qint64 span = qint64(maximum()) - minimum();
    const qint64 done = qint64(value()) - minimum();
    const int filled = span > 0 ? int(inside.width() * std::clamp<qint64>(done, 0, span) / span) : 0;
    const QRect bar(inside.topLeft(), QSize(filled, inside.height()));
    painter.fillRect(bar, bar_);

    // The caption in the largest type up to the widget's own that fits, down to 6 points.
    QFont font = this->font();
    const QString caption = text();
    for (qreal size = font.pointSizeF(); size > 6 && QFontMetrics(font).horizontalAdvance(caption) > inside.width() - 4;
         size -= 0.5)
        font.setPointSizeF(size - 0.5);
    painter.setFont(font);
    const bool darkBar = qGray(bar_.rgb()) < 128; // the red one
    painter.save();
    painter.setClipRect(bar);
    // Dark blue rather than black: its soft edges on the yellow bar stay clear of the olive the
    // task list paints a downloading task's row in.
    painter.setPen(darkBar ? QColor(Qt::white) : QColor(0x10, 0x10, 0x50));
    painter.drawText(inside, Qt::AlignCenter, caption);
    painter.restore();
    painter.setClipRect(inside.adjusted(filled, 0, 0, 0));
    painter.setPen(Qt::white);
    painter.drawText(inside, Qt::AlignCenter, caption);
}
