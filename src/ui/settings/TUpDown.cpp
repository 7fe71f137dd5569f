/*
 * Drives a buddy text box with two auto-repeating arrow buttons. Each press calls step, which
 * reads the box, clamps to the range, moves by one, writes the result back and emits stepped.
 */
#include "ui/settings/TUpDown.h"

#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

TUpDown::TUpDown(QWidget* parent)
    : QWidget(parent), up_(new QToolButton(this)), down_(new QToolButton(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (QToolButton* b : {up_, down_}) {
        b->setAutoRepeat(true);
        b->setFixedSize(16, 11);
        // The buttons take no focus, so typing stays in the buddy.
        b->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(b);
    }
    up_->setObjectName("up");
    down_->setObjectName("down");
    up_->setArrowType(Qt::UpArrow);
    down_->setArrowType(Qt::DownArrow);
    connect(up_, &QToolButton::clicked, this, &TUpDown::stepUp);
    connect(down_, &QToolButton::clicked, this, &TUpDown::stepDown);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void TUpDown::setRange(int lowest, int highest) {
    lowest_ = lowest;
    highest_ = highest;
    // Only the stored position is clamped; the buddy's text is left as it is.
    position_ = qBound(lowest_, position_, highest_);
}

void TUpDown::setPosition(int value) {
    position_ = qBound(lowest_, value, highest_);
    if (buddy_)
        buddy_->setText(QString::number(position_));
}

void TUpDown::step(int delta) {
    if (buddy_) {
        bool ok = false;
        const int shown = buddy_->text().trimmed().toInt(&ok);
        // With range 1 to 20 and "25" in the box, 25 clamps to 20 and up gives 21, which clamps
        // back to 20; stepped is still emitted.
        if (ok)
            position_ = qBound(lowest_, shown, highest_);
    }
    setPosition(position_ + delta);
    emit stepped(position_);
}
