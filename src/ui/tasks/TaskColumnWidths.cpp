/*
 * Fits each column of the task tree to the widest of three measures: the minimum width from
 * TaskListRow::Columns, the header caption as the style sizes it, and sample cell texts made for
 * that column. The constructor fits once and then watches the view, so a font or style change fits
 * again. `applied_` keeps the width last set per column, so a column the user has dragged keeps
 * the user's width. The date format is read from `display_` at each fit, so a changed format takes
 * effect at the next refit.
 */
#include "ui/tasks/TaskColumnWidths.h"

#include "engine/documents/TTKTask.h"
#include "schedule/DateTimeDisplay.h"
#include "schedule/TaskListRow.h"

#include <QApplication>
#include <QDateTime>
#include <QEvent>
#include <QHeaderView>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QStyleOptionViewItem>
#include <QTreeView>

TaskColumnWidths::TaskColumnWidths(QTreeView& view, const DateTimeDisplay& display)
    : QObject(&view), view_(view), display_(display) {
    // `applied_` is empty here, so this first call sets every column; the filter is installed
    // afterwards.
    Apply();
    view_.installEventFilter(this);
}

QStringList TaskColumnWidths::Samples(int column) const {
    QStringList samples;
    switch (column) {
    // Each status value from tsUnscheduled to tsDeleted in enum order, so the longest status text
    // sets the width.
    case TaskListRow::StatusColumn:
        for (int status = tsUnscheduled; status <= tsDeleted; ++status)
            samples.append(TTKTask::StatusText(status));
        break;
    case TaskListRow::ScheduleColumn:
        samples.append("Daily at " + display_.Time(ToTDateTime(QDateTime(QDate(2026, 12, 28), QTime(23, 59, 59)))));
        break;
    case TaskListRow::LastRunColumn:
    case TaskListRow::NextRunColumn:
        // Late in the day on a two-digit day of every month: the widest digits and every month's
        // name when the format spells it.
        for (int month = 1; month <= 12; ++month)
            samples.append(display_.DateTime(ToTDateTime(QDateTime(QDate(2026, month, 28), QTime(23, 59, 59)))));
        break;
    case TaskListRow::PagesColumn:
    case TaskListRow::ResourcesColumn:
        samples.append(QStringLiteral("999/999"));
        break;
    case TaskListRow::ErrorsColumn:
        samples.append(QStringLiteral("999"));
        break;
    // Other columns get no samples, so CellWidth gives 0 and the caption and the list's own width
    // decide.
    default:
        break;
    }
    return samples;
}

int TaskColumnWidths::CellWidth(const QTreeView& view, int column, const QStringList& samples) {
    // Falls back to the application style when the view has none.
    QStyle* style = view.style() ? view.style() : QApplication::style();
    QStyleOptionViewItem option;
    option.initFrom(&view);
    option.widget = &view;
    option.font = view.font();
    option.fontMetrics = view.fontMetrics();
    option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    option.features = QStyleOptionViewItem::HasDisplay;
    if (column == 0) {
        // The first column shows the row's state icon before the text.
        option.features |= QStyleOptionViewItem::HasDecoration;
        // 16 by 16 is the size TaskIcons draws its pictures at.
        option.decorationSize = view.iconSize().isValid() ? view.iconSize() : QSize(16, 16);
    }
    int width = 0;
    for (const QString& sample : samples) {
        option.text = sample;
        // The style adds its own margins and the icon space to the text, so the result is a whole
        // cell and not just the text.
        width = std::max(width, style->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), &view).width());
    }
    return width;
}

QList<int> TaskColumnWidths::Fitted() const {
    const auto& columns = TaskListRow::Columns();
    const QHeaderView* header = view_.header();
    QStyle* style = header->style() ? header->style() : QApplication::style();
    QList<int> widths;
    for (int c = 0; c < columns.size(); ++c) {
        QStyleOptionHeader caption;
        caption.initFrom(header);
        caption.section = c;
        caption.text = QString::fromLatin1(columns[c].caption);
        caption.fontMetrics = header->fontMetrics();
        const int captionWidth = style->sizeFromContents(QStyle::CT_HeaderSection, &caption, QSize(), header).width();
        // For example, a list width of 80, a caption of 60 and a widest sample of 95 give 95.
        widths.append(std::max({columns[c].width, captionWidth, CellWidth(view_, c, Samples(c))}));
    }
    return widths;
}

void TaskColumnWidths::Apply() {
    const QList<int> widths = Fitted();
    // Existing entries are kept; new columns start at -1, meaning not yet set.
    applied_.resize(widths.size(), -1);
    for (int c = 0; c < widths.size(); ++c) {
        // A column whose width is not the one set here last was resized by the user.
        if (applied_[c] >= 0 && view_.columnWidth(c) != applied_[c])
            continue;
        view_.setColumnWidth(c, widths[c]);
        applied_[c] = widths[c];
    }
}

bool TaskColumnWidths::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &view_ && (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange))
        Apply();
    // The base call lets the view handle the event as usual.
    return QObject::eventFilter(watched, event);
}
