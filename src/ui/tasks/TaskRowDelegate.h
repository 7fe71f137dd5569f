#pragma once

#include <QStyledItemDelegate>

// Draws the task list's cells as usual and tells where a row's state icon lies, for the icon's
// hint and its click.
class TaskRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The state icon's rectangle in the view's viewport (empty for a cell without one).
    QRect IconRect(const QAbstractItemView& view, const QModelIndex& index) const;
};
