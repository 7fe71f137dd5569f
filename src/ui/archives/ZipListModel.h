#pragma once

#include <QAbstractTableModel>
#include <QTimer>
#include <QVector>

class ZipArchives;
class ZipIconCache;
struct ZipListRow;

// The entry list of the selected node ("Name", "Size", "Packed", "Ratio", "Modified", "Path")
// over the archives' rows. Rows of a running listing come in batches (every quarter second and
// when it ends). Sorting orders the rows by a column once; later rows are not sorted in.
class ZipListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { ColName, ColSize, ColPacked, ColRatio, ColModified, ColPath, ColumnCount };

    ZipListModel(ZipArchives& archives, ZipIconCache& icons, QObject* parent = nullptr);

    const ZipListRow& Row(int row) const;
    QString Text(int row, int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    void Cleared();
    void Changed();
    void TakeNewRows();

    ZipArchives& archives_;
    ZipIconCache& icons_;
    QVector<int> order_; // rows of the archives' list in the order shown
    QTimer batch_;
};
