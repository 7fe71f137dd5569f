#pragma once

#include <QWidget>

class QTreeView;
class ZipArchives;
class ZipListModel;
struct ZipListRow;

// The "Properties" view: the entry list `lvZip` of the selected archive node. A header click
// sorts by that column, a second click on it reverses the order. Several rows can be chosen;
// after every choice the selection totals are reported.
class TFormZip : public QWidget {
    Q_OBJECT
public:
    TFormZip(ZipListModel& model, QWidget* parent = nullptr);

    QTreeView* List() const { return lvZip_; }
    QList<ZipListRow> SelectedRows() const;

signals:
    void SelectionTotals(const QString& text);
    void RowActivated();
    void DeleteRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SortBy(int column);

    ZipListModel& model_;
    QTreeView* lvZip_;
    int sortColumn_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
};
