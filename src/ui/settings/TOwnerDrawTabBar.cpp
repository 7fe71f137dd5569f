#include "ui/settings/TOwnerDrawTabBar.h"

#include <QStyleOptionTab>
#include <QStylePainter>

#include <algorithm>

TOwnerDrawTabBar::TOwnerDrawTabBar(QWidget* parent) : QTabBar(parent) {}

QSize TOwnerDrawTabBar::tabSizeHint(int index) const {
    // The caption at its offset and as much room again after and below it; the style keeps its
    // own height when that is more.
    const QFontMetrics metrics(font());
    const int width = 2 * kCaptionLeft + metrics.horizontalAdvance(tabText(index));
    const int height = 2 * kCaptionTop + metrics.height();
    return QSize(width, std::max(height, QTabBar::tabSizeHint(index).height()));
}

void TOwnerDrawTabBar::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    // The current tab overlaps its neighbours: it is drawn last.
    QList<int> order;
    for (int i = 0; i < count(); ++i)
        if (i != currentIndex())
            order.append(i);
    if (currentIndex() >= 0)
        order.append(currentIndex());
    for (int i : order) {
        QStyleOptionTab tab;
        initStyleOption(&tab, i);
        const QString caption = tab.text;
        tab.text.clear();
        painter.drawControl(QStyle::CE_TabBarTabShape, tab);
        // The style draws the tabs other than the current one lower: their top edge is there.
        QRect rect = tabRect(i);
        if (i != currentIndex())
            rect.setTop(rect.top() + style()->pixelMetric(QStyle::PM_TabBarTabShiftVertical, &tab, this));
        const QRect text(rect.left() + kCaptionLeft, rect.top() + kCaptionTop, rect.width() - kCaptionLeft,
                         rect.height() - kCaptionTop);
        painter.drawItemText(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic, tab.palette,
                             isTabEnabled(i), caption, QPalette::WindowText);
        // The keyboard's place: a focus frame around the caption, as the style draws it.
        if (tab.state & QStyle::State_HasFocus) {
            QStyleOptionFocusRect focus;
            focus.QStyleOption::operator=(tab);
            focus.rect = painter.fontMetrics()
                             .boundingRect(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic, caption)
                             .adjusted(-2, -1, 2, 1);
            painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
        }
    }
}
