/*
 * A table model over the pool's slots that reads each row straight from pool_.Slots() by index.
 * The pool's added and removed signals change the row count at once, while rowChanged only marks a
 * slot. The view sees new values when Refresh emits one dataChanged span over the marked rows.
 * refreshed_ and dirty_ hold slot addresses, so they are pruned whenever a slot leaves.
 */
#include "ui/main/SocketsModel.h"

#include "engine/transfer/ConnectionPool.h"

#include <QColor>
#include <QFont>

SocketsModel::SocketsModel(ConnectionPool& pool, QObject* parent) : QAbstractTableModel(parent), pool_(pool) {
    // The pool says when a slot was added; the row is inserted after the fact.
    connect(&pool_, &ConnectionPool::slotAdded, this, [this](int index) {
        // The calls run back to back because the slot is already in the pool when the signal
        // arrives.
        beginInsertRows({}, index, index);
        endInsertRows();
    });
    connect(&pool_, &ConnectionPool::slotRemoved, this, [this](int index) {
        // The slot has left the pool's list but still exists; forget it by address.
        beginRemoveRows({}, index, index);
        endRemoveRows();
        QSet<const TTKSocket*> live;
        for (const TTKSocket* slot : pool_.Slots())
            live.insert(slot);
        // Only addresses still in the pool are kept. Otherwise a new slot at a freed address would
        // start out as already refreshed.
        refreshed_.intersect(live);
        dirty_.intersect(live);
    });
    connect(&pool_, &ConnectionPool::rowChanged, this, [this](int index) {
        // An index with no slot is ignored.
        if (const TTKSocket* slot = pool_.Slots().value(index)) {
            refreshed_.insert(slot);
            dirty_.insert(slot);
        }
    });
}

int SocketsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : pool_.Count();
}

int SocketsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

namespace {
constexpr int kProgressStretch = 60; // percent of the type's normal width
} // namespace

QString SocketsModel::ProgressDrawn(int percent) {
    QString text = ConnectionPool::ProgressText(percent);
    // ProgressText marks bar cells with character 30, which is replaced by the full-block glyph.
    text.replace(QChar(30), QChar(0x2588));
    return text;
}

QVariant SocketsModel::data(const QModelIndex& index, int role) const {
    const TTKSocket* slot = pool_.Slots().value(index.row());
    if (!slot)
        return {};
    if (role == Qt::ForegroundRole)
        return QColor(Qt::white);
    if (role == Qt::FontRole && index.column() == colProgress) {
        // Ten bars and "  100%" fit the column's 100 pixels in narrower type.
        QFont font;
        font.setStretch(kProgressStretch);
        return font;
    }
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    // Until its first refresh, a row shows only NewRowCaption for its row number and its status.
    // The other cells stay empty.
    const bool shown = refreshed_.contains(slot);
    switch (index.column()) {
    case colRetrieving:
        return shown ? ConnectionPool::CaptionText(*slot) : ConnectionPool::NewRowCaption(index.row());
    case colProgress:
        return shown ? ProgressDrawn(slot->RowPercent) : QString();
    case colBytes:
        return shown ? ConnectionPool::BytesText(slot->RowBytes) : QString();
    case colSize:
        return shown ? ConnectionPool::SizeText(slot->RowSize) : QString();
    case colStatus:
        return slot->RowStatus;
    }
    return {};
}

QVariant SocketsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const char* const titles[] = {"Retrieving", "Progress", "Bytes", "Size", "Status"};
    // Out-of-range sections get no title.
    return section >= 0 && section < ColumnCount ? QString(titles[section]) : QVariant();
}

void SocketsModel::Refresh() {
    if (dirty_.isEmpty())
        return;
    // first starts past the last row and last at -1. With dirty slots at rows 2 and 5, one
    // dataChanged covers (2,0) to (5,4), and rows 3 and 4 are redrawn too. If no marked slot is
    // still in the pool, nothing is emitted.
    int first = rowCount();
    int last = -1;
    const TSocketPool& all = pool_.Slots();
    for (int i = 0; i < all.size(); ++i)
        if (dirty_.contains(all[i])) {
            first = std::min(first, i);
            last = std::max(last, i);
        }
    // The marks are cleared before the emit, so changes reported during the redraw wait for the
    // next call.
    dirty_.clear();
    if (last >= first)
        emit dataChanged(index(first, 0), index(last, ColumnCount - 1));
}
