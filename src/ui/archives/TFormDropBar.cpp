/*
 * Builds and animates the drop zone window: a frameless, always-on-top tool window with a drawn
 * picture and Exit and Restore buttons. Its TDropTarget sends drops to the caller's callback and
 * drag moves to PointerMoved. Pointer moves, entering and drags all go through PointerMoved, which
 * grabs the mouse and sets targetHeight_ to the full height; Collapse sets it back to the
 * collapsed height. An 8 ms timer runs Step, which moves the height toward targetHeight_ and, once
 * collapsed, flattens the frame and releases the grab. PlaceOnScreen runs at every show and puts
 * the zone at the top edge, collapsed.
 */
#include "ui/archives/TFormDropBar.h"

#include <QAction>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// The zone's picture: a funnel of arrows pointing down into a tray.
QPixmap ZonePicture() {
    // Draws on a 118×190 black pixmap: three chevrons with their tops at y 30, 65 and 100, each
    // meeting at x 59 twenty pixels lower, above a rounded tray at (19,140) that is 80 wide and 30
    // high, with the caption in the top 24 pixels.
    QPixmap picture(118, 190);
    picture.fill(Qt::black);
    QPainter paint(&picture);
    paint.setRenderHint(QPainter::Antialiasing);
    paint.setPen(QPen(QColor(0x66, 0xcc, 0xcc), 3));
    for (int i = 0; i < 3; ++i) {
        const int y = 30 + i * 35;
        paint.drawLine(39, y, 59, y + 20);
        paint.drawLine(79, y, 59, y + 20);
    }
    paint.drawRoundedRect(19, 140, 80, 30, 6, 6);
    paint.setPen(Qt::white);
    QFont font = paint.font();
    font.setBold(true);
    font.setPixelSize(13);
    paint.setFont(font);
    paint.drawText(QRect(0, 0, 118, 24), Qt::AlignCenter, QStringLiteral("DropZone"));
    return picture;
}

} // namespace

TFormDropBar::TFormDropBar(TDropTarget::DropCallback onDrop, QMenu* popupMenu,
                           std::function<void()> onRestore, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      popupMenu_(popupMenu), onRestore_(std::move(onRestore)) {
    setObjectName(QStringLiteral("TFormDropBar"));
    setWindowTitle(QStringLiteral("Tarvik DropZone"));
    setAutoFillBackground(true);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    // Mouse tracking on the window, the panel and the picture makes moves report without a pressed
    // button, so hovering alone opens the zone.
    setMouseTracking(true);
    setFixedWidth(FullWidth);
    resize(FullWidth, FullHeight);

    pnlInner_ = new QFrame(this);
    pnlInner_->setObjectName(QStringLiteral("pnlInner"));
    pnlInner_->setFrameShape(QFrame::NoFrame);
    pnlInner_->setMouseTracking(true);
    imgZone_ = new QLabel(pnlInner_);
    imgZone_->setObjectName(QStringLiteral("imgZone"));
    imgZone_->setPixmap(ZonePicture());
    imgZone_->setMouseTracking(true);
    imgZone_->setToolTip(QStringLiteral(
        "This is the Tarvik DropZone.\nYou can Drag and Drop links from your\npreferred browser onto "
        "here, to quickly\nzip up a website, or save some web information."));
    btnExit_ = new QPushButton(QStringLiteral("Exit"), pnlInner_);
    btnExit_->setObjectName(QStringLiteral("btnExit"));
    btnRestore_ = new QPushButton(QStringLiteral("Restore"), pnlInner_);
    btnRestore_->setObjectName(QStringLiteral("btnRestore"));
    for (QPushButton* b : {btnExit_, btnRestore_}) {
        b->setFixedSize(42, 18);
        QFont small = b->font();
        small.setPixelSize(9);
        b->setFont(small);
    }
    auto* buttons = new QVBoxLayout;
    buttons->setSpacing(2);
    buttons->addWidget(btnExit_);
    buttons->addWidget(btnRestore_);
    buttons->addStretch();
    auto* inner = new QHBoxLayout(pnlInner_);
    inner->setContentsMargins(2, 2, 2, 2);
    inner->addWidget(imgZone_);
    inner->addLayout(buttons);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(pnlInner_);
    // Collapsed, the zone is a thin line: its contents must not hold it open.
    outer->setSizeConstraint(QLayout::SetNoConstraint);
    setMinimumSize(FullWidth, CollapsedHeight);

    // The Exit button has no action of its own: it triggers the pop-up menu action whose text is
    // exactly "&Exit", and does nothing when there is no menu or no such action.
    connect(btnExit_, &QPushButton::clicked, this, [this] {
        if (!popupMenu_)
            return;
        for (QAction* action : popupMenu_->actions())
            if (action->text() == QLatin1String("&Exit")) {
                action->trigger();
                return;
            }
    });
    connect(btnRestore_, &QPushButton::clicked, this, [this] {
        if (onRestore_)
            onRestore_();
    });
    if (popupMenu_) {
        // The context menu is offered only when a menu was given; it pops up at the clicked point
        // mapped to screen coordinates.
        setContextMenuPolicy(Qt::CustomContextMenu);
        connect(this, &QWidget::customContextMenuRequested, this,
                [this](const QPoint& at) { popupMenu_->popup(mapToGlobal(at)); });
    }

    // The drop target takes both texts and file lists; its drag-over callback feeds PointerMoved,
    // so a drag opens the zone as well as a hover.
    dropTarget_ = new TDropTarget(this, TDropTarget::Text | TDropTarget::Files, std::move(onDrop),
                                  [this](QPoint point) { PointerMoved(point); });
    animation_.setInterval(8);
    connect(&animation_, &QTimer::timeout, this, &TFormDropBar::Step);
}

bool TFormDropBar::BorderRaised() const {
    // The raised panel frame is the only marker of the state that PointerMoved sets; PlaceOnScreen
    // and a finished collapse set it back to no frame.
    return pnlInner_->frameShape() != QFrame::NoFrame;
}

void TFormDropBar::PlaceOnScreen() {
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    // Puts the right edge 60 pixels in from the screen's right: on a screen 1920 wide at x 0,
    // right() is 1919 and the zone sits at x 1920 − 170 − 60 = 1690. Without any screen a 1024×768
    // area is assumed.
    move(area.right() + 1 - FullWidth - 60, area.top());
    targetHeight_ = CollapsedHeight;
    resize(FullWidth, CollapsedHeight);
    pnlInner_->setFrameShape(QFrame::NoFrame);
}

void TFormDropBar::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    PlaceOnScreen();
}

void TFormDropBar::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    PointerMoved(event->position().toPoint());
}

void TFormDropBar::mouseMoveEvent(QMouseEvent* event) {
    PointerMoved(event->position().toPoint());
    QWidget::mouseMoveEvent(event);
}

void TFormDropBar::PointerMoved(QPoint point) {
    // While the zone is open it keeps the pointer, so that it sees the pointer leave it.
    if (!grabbing_ && isVisible()) {
        grabMouse();
        grabbing_ = true;
    }
    // Only a change of target restarts the timer; repeated moves while the zone expands leave the
    // animation running as it is.
    if (targetHeight_ < FullHeight) {
        targetHeight_ = FullHeight;
        animation_.start();
    }
    // When point.x() is less than the window's x() the frame is raised; if the point is also below
    // y 200 or outside 0 to width(), the zone collapses.
    if (point.x() < x()) {
        pnlInner_->setFrameShape(QFrame::Panel);
        pnlInner_->setFrameShadow(QFrame::Raised);
        if (point.y() > 200 || point.x() < 0 || point.x() > width())
            Collapse();
    }
}

void TFormDropBar::Collapse() {
    targetHeight_ = CollapsedHeight;
    animation_.start();
}

void TFormDropBar::Step() {
    const int h = height();
    // Grows by 5 pixels and shrinks by 4 per 8 ms tick, clamped at the target: going from 2 to 210
    // takes 42 ticks, about a third of a second, and going back takes 52.
    if (h < targetHeight_) {
        resize(FullWidth, std::min(targetHeight_, h + 5));
    } else if (h > targetHeight_) {
        resize(FullWidth, std::max(targetHeight_, h - 4));
    }
    // A window system that refuses the size ends the animation where it is.
    if (height() != targetHeight_ && height() != h)
        return;
    // Reached when the target height is met or when the tick changed nothing.
    animation_.stop();
    if (targetHeight_ == CollapsedHeight) {
        pnlInner_->setFrameShape(QFrame::NoFrame);
        // The grab is released only at the end of a collapse, so the zone keeps seeing the pointer
        // until it has shrunk to a line.
        if (grabbing_) {
            releaseMouse();
            grabbing_ = false;
        }
    }
}
