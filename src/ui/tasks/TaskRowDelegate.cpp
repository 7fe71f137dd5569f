/*
 * Finds where the view's style draws a row's decoration icon. It builds the same item option the
 * view paints with, then asks the style for the decoration's sub-rectangle.
 */
#include "ui/tasks/TaskRowDelegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QStyle>

QRect TaskRowDelegate::IconRect(const QAbstractItemView& view, const QModelIndex& index) const {
    if (!index.isValid())
        return {};
    QStyleOptionViewItem option;
    option.initFrom(&view);
    option.rect = view.visualRect(index);
    option.widget = &view;
    // A view without a valid icon size falls back to 16×16, so the option always has a decoration
    // size to lay out.
    option.decorationSize = view.iconSize().isValid() ? view.iconSize() : QSize(16, 16);
    option.showDecorationSelected = true;
    initStyleOption(&option, index);
    // A row whose model gives no decoration gets an empty rectangle.
    if (!(option.features & QStyleOptionViewItem::HasDecoration))
        return {};
    QStyle* style = view.style() ? view.style() : QApplication::style();
    return style->subElementRect(QStyle::SE_ItemViewItemDecoration, &option, &view);
}
