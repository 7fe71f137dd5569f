/*
 * Presents the archives' entry rows as a sortable table. `order_` maps each shown row to an index
 * into `ZipArchives::Rows()`, so sorting permutes only `order_` and never the archives' list. A
 * clearing signal empties `order_` and starts the repeating batch timer, which appends the rows
 * that arrived since its last tick. The end of a listing (listChanged) stops the timer and resets
 * the list to the unsorted order.
 */
#include "ui/archives/ZipListModel.h"

#include "engine/archives/ZipArchives.h"
#include "ui/archives/ZipIconCache.h"

#include <QLocale>
#include <algorithm>
#include <numeric>

ZipListModel::ZipListModel(ZipArchives& archives, ZipIconCache& icons, QObject* parent)
    : QAbstractTableModel(parent), archives_(archives), icons_(icons) {
    // The timer repeats rather than firing once, so batches keep coming every 250 ms until Changed
    // stops it.
    batch_.setInterval(250);
    connect(&batch_, &QTimer::timeout, this, &ZipListModel::TakeNewRows);
    connect(&archives_, &ZipArchives::listCleared, this, &ZipListModel::Cleared);
    connect(&archives_, &ZipArchives::listChanged, this, &ZipListModel::Changed);
    // Shows the rows already present; the timer stays stopped until a listing is cleared.
    Changed();
}

void ZipListModel::Cleared() {
    beginResetModel();
    order_.clear();
    endResetModel();
    // Started after the reset, so the first batch counts from zero shown rows.
    batch_.start();
}

void ZipListModel::TakeNewRows() {
    const int have = int(order_.size());
    // Rows are only appended while a listing runs, so the new ones lie past `have`; with 10 shown
    // and 25 present, rows 10 to 24 are appended at the end in source order, unsorted even after a
    // sort.
    const int total = int(archives_.Rows().size());
    if (total <= have)
        return;
    beginInsertRows({}, have, total - 1);
    for (int i = have; i < total; ++i)
        order_.append(i);
    endInsertRows();
}

void ZipListModel::Changed() {
    // The finished listing may have reordered its rows: the list is shown afresh.
    batch_.stop();
    beginResetModel();
    // Filling 0..n-1 drops any earlier sort: three rows become the order 0, 1, 2.
    order_.resize(archives_.Rows().size());
    std::iota(order_.begin(), order_.end(), 0);
    endResetModel();
}

const ZipListRow& ZipListModel::Row(int row) const {
    return archives_.Rows().at(order_.at(row));
}

int ZipListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(order_.size());
}

int ZipListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QString ZipListModel::Text(int row, int column) const {
    const ZipListRow& r = Row(row);
    switch (column) {
    case ColName:
        return r.Name;
    case ColSize:
        return QString::number(r.Size);
    case ColPacked:
        return QString::number(r.Packed);
    case ColRatio:
        // The ratio is a whole number with a percent sign, 42 giving "42%".
        return QString::number(r.Ratio) + QLatin1Char('%');
    case ColModified:
        return QLocale().toString(r.Modified, QLocale::ShortFormat);
    case ColPath:
        return r.Path;
    default:
        return {};
    }
}

QVariant ZipListModel::data(const QModelIndex& index, int role) const {
    // Indexes outside the current order yield no data.
    if (!index.isValid() || index.row() >= int(order_.size()))
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return Text(index.row(), index.column());
    case Qt::TextAlignmentRole:
        // Size, Packed and Ratio are right-aligned as the range ColSize..ColRatio, so this depends
        // on the enum's order.
        if (index.column() >= ColSize && index.column() <= ColRatio)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::DecorationRole:
        if (index.column() == ColName)
            return icons_.ForName(Row(index.row()).Name);
        return {};
    case Qt::ToolTipRole:
        if (index.column() == ColName && !Row(index.row()).Comment.isEmpty())
            return Row(index.row()).Comment;
        return {};
    default:
        return {};
    }
}

QVariant ZipListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::DisplayRole) {
        static const char* const names[] = {"Name", "Size", "Packed", "Ratio", "Modified", "Path"};
        // The names follow the Column enum's order; sections outside it get an empty text.
        return section >= 0 && section < ColumnCount ? QString::fromLatin1(names[section]) : QString();
    }
    if (role == Qt::TextAlignmentRole && section >= ColSize && section <= ColRatio)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

void ZipListModel::sort(int column, Qt::SortOrder order) {
    const QList<ZipListRow>& rows = archives_.Rows();
    // Name is the default case, so an unknown column sorts by name; text columns compare ignoring
    // case.
    auto less = [&](int a, int b) {
        const ZipListRow& x = rows.at(a);
        const ZipListRow& y = rows.at(b);
        switch (column) {
        case ColSize:
            return x.Size < y.Size;
        case ColPacked:
            return x.Packed < y.Packed;
        case ColRatio:
            return x.Ratio < y.Ratio;
        case ColModified:
            return x.Modified < y.Modified;
        case ColPath:
            return x.Path.compare(y.Path, Qt::CaseInsensitive) < 0;
        default:
            return x.Name.compare(y.Name, Qt::CaseInsensitive) < 0;
        }
    };
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Persistent indexes such as the selection are remembered by source row before reordering and
    // moved to wherever that source row ends up.
    const QModelIndexList before = persistentIndexList();
    QVector<int> rowsBefore;
    for (const QModelIndex& i : before)
        rowsBefore.append(order_.at(i.row()));
    if (order == Qt::AscendingOrder)
        std::stable_sort(order_.begin(), order_.end(), less);
    else
        std::stable_sort(order_.begin(), order_.end(), [&](int a, int b) { return less(b, a); });
    // `position` inverts `order_`: if it becomes [2, 0, 1], position is [1, 2, 0], and an index on
    // source row 0 moves to shown row 1.
    QVector<int> position(rows.size());
    for (int i = 0; i < order_.size(); ++i)
        position[order_[i]] = i;
    QModelIndexList after;
    for (int k = 0; k < before.size(); ++k)
        after.append(index(position[rowsBefore[k]], before[k].column()));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
