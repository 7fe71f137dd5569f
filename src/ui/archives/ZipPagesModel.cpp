/*
 * Lists the archives' HTML pages as flat rows. `shown_` is the row count told to views: zero when
 * the pages are cleared, the full count when a pages listing ends, and it bounds every read of the
 * pages.
 */
#include "ui/archives/ZipPagesModel.h"

#include "engine/archives/ZipArchives.h"
#include "ui/archives/ZipIconCache.h"

ZipPagesModel::ZipPagesModel(ZipArchives& archives, ZipIconCache& icons, QObject* parent)
    : QAbstractListModel(parent), archives_(archives), icons_(icons) {
    connect(&archives_, &ZipArchives::pagesCleared, this, [this] { Reset(0); });
    connect(&archives_, &ZipArchives::pagesChanged, this,
            [this] { Reset(int(archives_.Pages().size())); });
    shown_ = int(archives_.Pages().size());
}

void ZipPagesModel::Reset(int count) {
    beginResetModel();
    shown_ = count;
    endResetModel();
}

QString ZipPagesModel::PathAt(int row) const {
    // Rows outside 0..shown_-1 give an empty path, so asking for row 0 of an empty list returns
    // empty.
    return row >= 0 && row < shown_ ? archives_.Pages().at(row).Path : QString();
}

int ZipPagesModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : shown_;
}

QVariant ZipPagesModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= shown_)
        return {};
    const ZipPageRow& page = archives_.Pages().at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return page.Text;
    case Qt::DecorationRole:
        return icons_.ForName(page.Path);
    case Qt::ToolTipRole:
    // The tooltip and PathRole both give the entry's name inside the archive.
    case PathRole:
        return page.Path;
    default:
        return {};
    }
}
