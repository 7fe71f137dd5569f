/*
 * Presents the TaskList as a flat table and caches each row's TaskListRow in `rows_`, a vector of
 * optionals kept the same length as the list's rows. The list's signals keep the cache in step. A
 * reset makes every slot empty, an insert adds an empty slot, a removal drops one, and a change
 * empties one and reports the whole row changed. Row fills a slot when data() first needs it.
 * Editing the first column renames the task through the list.
 */
#include "ui/tasks/TaskListModel.h"

#include "engine/documents/TTKTask.h"
#include "schedule/TaskList.h"
#include "ui/tasks/TaskIcons.h"

#include <QColor>

TaskListModel::TaskListModel(TaskList& list, QObject* parent) : QAbstractTableModel(parent), list_(list) {
    // The three state pictures are built once and indexed by a row's `stateIcon`.
    for (int i = 0; i < 3; ++i)
        icons_[i] = TaskIcons::StateIcon(i);
    rows_.resize(list_.RowCount());
    connect(&list_, &TaskList::rowsReset, this, [this] {
        // The cache is cleared before resizing so that no cached row outlives the reset.
        beginResetModel();
        rows_.clear();
        rows_.resize(list_.RowCount());
        endResetModel();
    });
    connect(&list_, &TaskList::rowInserted, this, [this](int row) {
        // The list has the row already; the view learns of it here.
        beginInsertRows({}, row, row);
        rows_.insert(row, std::nullopt);
        endInsertRows();
    });
    connect(&list_, &TaskList::rowRemoved, this, [this](int row) {
        // A row outside the cache is ignored, so nothing is removed that the view was never told
        // of.
        if (row < 0 || row >= rows_.size())
            return;
        beginRemoveRows({}, row, row);
        rows_.removeAt(row);
        endRemoveRows();
    });
    connect(&list_, &TaskList::rowChanged, this, [this](int row) {
        if (row < 0 || row >= rows_.size())
            return;
        // Emptying the slot makes Row rebuild it from the list on the next data() call.
        rows_[row].reset();
        emit dataChanged(index(row, 0), index(row, TaskListRow::ColumnCount - 1));
    });
}

TTKTask* TaskListModel::taskAt(const QModelIndex& index) const {
    return index.isValid() ? list_.TaskAt(index.row()) : nullptr;
}

QModelIndex TaskListModel::indexOf(const TTKTask* task, int column) const {
    const int row = task ? list_.RowOf(task) : -1;
    return row < 0 ? QModelIndex() : index(row, column);
}

int TaskListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

int TaskListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : TaskListRow::ColumnCount;
}

const TaskListRow& TaskListModel::Row(int row) const {
    // The cache is mutable so const data() can fill it; the caller must pass a row below
    // `rows_.size()`.
    std::optional<TaskListRow>& cached = rows_[row];
    if (!cached)
        cached = list_.Row(row);
    return *cached;
}

QVariant TaskListModel::data(const QModelIndex& index, int role) const {
    // A row with no task gives no data instead of building a TaskListRow.
    if (!index.isValid() || index.row() >= rows_.size() || !list_.TaskAt(index.row()))
        return {};
    const TaskListRow& row = Row(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return row.texts.value(index.column());
    case Qt::ForegroundRole:
        return QColor::fromRgba(row.color);
    case Qt::DecorationRole:
        // The picture goes only in the first column; StateIconRole gives the index itself.
        return index.column() == 0 ? QVariant(icons_[row.stateIcon]) : QVariant();
    case StateIconRole:
        return row.stateIcon;
    default:
        return {};
    }
}

QVariant TaskListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    const auto& columns = TaskListRow::Columns();
    return section >= 0 && section < columns.size() ? QString::fromLatin1(columns[section].caption) : QVariant();
}

Qt::ItemFlags TaskListModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Only the first column, the task's name, can be edited in place.
    if (index.isValid() && index.column() == 0)
        f |= Qt::ItemIsEditable;
    return f;
}

bool TaskListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    TTKTask* task = taskAt(index);
    if (!task || role != Qt::EditRole || index.column() != 0)
        return false;
    const QString name = value.toString();
    // An empty name is refused without asking the list; false makes the view keep the old text.
    if (name.isEmpty() || !list_.RenameTask(task, name))
        return false;
    return true;
}
