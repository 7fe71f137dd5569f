#pragma once

#include <QList>
#include <QObject>
#include <QStringList>

class DateTimeDisplay;
class QTreeView;

// Widens the task list's columns so that what they usually hold fits with the font the view has:
// a late date and time in the user's format in the date columns, the longest status, a daily
// schedule, a few digits in the counters, and every caption. The task list's own widths are the
// least a column gets. When the font changes the widths follow it, except in the columns the user
// has resized, which keep the user's width.
class TaskColumnWidths : public QObject {
public:
    // `display` is the task list's own, read again at every fit.
    TaskColumnWidths(QTreeView& view, const DateTimeDisplay& display);

    // The widths that fit the view's present font, one per column.
    QList<int> Fitted() const;
    // What a cell of that column needs to show each of `samples` whole.
    static int CellWidth(const QTreeView& view, int column, const QStringList& samples);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Apply();
    QStringList Samples(int column) const;

    QTreeView& view_;
    const DateTimeDisplay& display_;
    QList<int> applied_;
};
