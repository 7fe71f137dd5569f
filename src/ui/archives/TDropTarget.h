#pragma once

#include <QObject>
#include <QPoint>
#include <QStringList>
#include <functional>

class QDropEvent;
class QMimeData;
class QWidget;

// The keyboard and mouse-button state of a drag, as it was at its last move.
struct TDropKeyState {
    Qt::KeyboardModifiers modifiers;
    Qt::MouseButtons buttons;
};

// Accepts texts and file lists dropped on a widget and hands them to a callback. While a drag
// moves over the widget it offers move-or-link when exactly Shift is held, else copy-or-link, and
// remembers the key state, so the callback can tell a right-button drag apart. Registered on
// creation, revoked when the target or its widget goes.
class TDropTarget : public QObject {
    Q_OBJECT
public:
    enum Format { Text = 1, Files = 2 };

    using DropCallback = std::function<void(const QStringList& items, TDropKeyState keys, QPoint point)>;
    using DragOverCallback = std::function<void(QPoint point)>;

    TDropTarget(QWidget* window, int formats, DropCallback onDrop, DragOverCallback onDragOver = {});
    ~TDropTarget() override;

    const QStringList& Items() const { return items_; }
    TDropKeyState KeyState() const { return keys_; }
    // The effects offered at the last move.
    Qt::DropActions Offered() const { return offered_; }

    // The items a drop of `data` gives; empty when it holds neither accepted format.
    QStringList ItemsOf(const QMimeData& data) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Moved(QDropEvent* event);

    QWidget* window_;
    int formats_;
    DropCallback onDrop_;
    DragOverCallback onDragOver_;
    QStringList items_;
    TDropKeyState keys_{};
    Qt::DropActions offered_;
};
