#pragma once

#include "ui/archives/TDropTarget.h"

#include <QTimer>
#include <QWidget>
#include <functional>

class QFrame;
class QLabel;
class QMenu;
class QPushButton;

// The drop zone: a small black strip at the top edge of the screen, always on top, that takes
// links and files dropped on it while the program is minimised. It rests collapsed to a line two
// pixels high; the pointer or a drag over it makes it grow to its full height, and it collapses
// again once the pointer is well below or beside it. "Exit" runs the pop-up menu's "&Exit",
// "Restore" brings the program back (which releases the zone).
class TFormDropBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int FullWidth = 170;
    static constexpr int FullHeight = 210;
    static constexpr int CollapsedHeight = 2;

    TFormDropBar(TDropTarget::DropCallback onDrop, QMenu* popupMenu, std::function<void()> onRestore,
                 QWidget* parent = nullptr);

    TDropTarget& DropTarget() const { return *dropTarget_; }
    bool Expanding() const { return targetHeight_ > CollapsedHeight; }
    bool Animating() const { return animation_.isActive(); }
    bool BorderRaised() const;

    // Pointer or drag at `point` (window coordinates).
    void PointerMoved(QPoint point);
    void Collapse();
    // Places the zone at the top edge of the screen and collapses it.
    void PlaceOnScreen();

protected:
    void showEvent(QShowEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;

private:
    void Step();

    TDropTarget* dropTarget_;
    QMenu* popupMenu_;
    std::function<void()> onRestore_;
    QFrame* pnlInner_;
    QLabel* imgZone_;
    QPushButton* btnExit_;
    QPushButton* btnRestore_;
    QTimer animation_;
    int targetHeight_ = CollapsedHeight;
    bool grabbing_ = false;
};
