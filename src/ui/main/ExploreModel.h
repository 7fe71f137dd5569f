#pragma once

#include "engine/queue/QueueView.h"
#include "ui/shared/PacedTimer.h"

#include <QAbstractTableModel>
#include <QCache>
#include <QIcon>
#include <QPointer>

class TTKQItem;
class TTKTask;

// The rows of the Explore view: one per item of the current task's queue, in queue order. The
// queue shows its items through the QueueView calls; new and changed rows reach the view in
// batches. A row's texts are read from the item only when the row is painted (details loaded,
// read, released again) and kept for a bounded number of rows, so a queue of a hundred thousand
// items costs the view little more than the rows on the screen.
class ExploreModel : public QAbstractTableModel, public QueueView {
    Q_OBJECT
public:
    enum Column {
        colMark,
        colStatus,
        colTitle,
        colURL,
        colType,
        colSize,
        colLastModified,
        colResult,
        colLevel,
        colReferrer,
        ColumnCount
    };

    explicit ExploreModel(QObject* parent = nullptr);
    ~ExploreModel() override;

    // Follows `task`: the list is emptied and the queue shows its items here from now on. Items
    // the queue holds already are listed at once.
    void SetTask(TTKTask* task);
    TTKTask* Task() const;
    TTKQItem* Item(int row) const;

    // The image index of an item: its mark while it waits or is fetched, 4 for an error, 5 once
    // it is saved.
    static int ImageIndex(const TTKQItem& item);
    static QColor StateColour(int state);
    // The six mark pictures, drawn here.
    static QIcon MarkImage(int index);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // QueueView
    void ShowItem(TTKQItem& item) override;
    void Clear() override;
    void BeginUpdate() override;
    void EndUpdate() override;

    // Hands pending new and changed rows to the view now.
    void Flush();
    // How many rows have had their texts loaded (for the measurement of large queues).
    qint64 TextLoads() const { return textLoads_; }

private:
    struct RowTexts {
        QString Title, URL, LastModified, Result, Referrer;
    };
    const RowTexts* Texts(int row) const;
    void Schedule();

    QPointer<TTKTask> task_;
    int rows_ = 0;      // rows the view knows
    int shownRows_ = 0; // rows the queue has shown (rows_ catches up at the next flush)
    int changedFirst_ = -1;
    int changedLast_ = -1;
    int updating_ = 0;
    PacedTimer flush_;
    mutable QCache<int, RowTexts> texts_;
    mutable qint64 textLoads_ = 0;
};
