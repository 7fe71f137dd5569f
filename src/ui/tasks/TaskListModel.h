#pragma once

#include "schedule/TaskListRow.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <QVector>
#include <optional>

class TaskList;
class TTKTask;

// The rows of the task list as a table for the view: one row per listed task, the twelve
// columns, the state icon in the first column, the text colour by status and the task's hint.
// A row's texts are made when the view first asks for them and again after its task was saved.
class TaskListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Asked for the state icon's hint and its picture.
    static constexpr int StateIconRole = Qt::UserRole + 1;

    explicit TaskListModel(TaskList& list, QObject* parent = nullptr);

    TaskList& list() const { return list_; }
    TTKTask* taskAt(const QModelIndex& index) const;
    QModelIndex indexOf(const TTKTask* task, int column = 0) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Editing the caption renames the task; a refused name keeps the old caption.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

private:
    const TaskListRow& Row(int row) const;

    TaskList& list_;
    mutable QVector<std::optional<TaskListRow>> rows_;
    QIcon icons_[3];
};
