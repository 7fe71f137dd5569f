/*
 * Presents each open archive as a top-level row with its node tree beneath, over nodes the
 * archives own; each index's internal pointer is its node. Views know a node only once Announce
 * ran for it: `shown_` holds how many children of a node the views know, `rows_` each known node's
 * row. Insertions are only collected in `grown_` and told in batches by a single-shot 250 ms timer
 * or at a listing's end, while removals are passed on at once, with row numbers recomputed lazily
 * through `staleRows_`.
 */
#include "ui/archives/ZipTreeModel.h"

#include "engine/archives/ZipArchives.h"
#include "ui/archives/ZipIconCache.h"

ZipTreeModel::ZipTreeModel(ZipArchives& archives, ZipIconCache& icons, QObject* parent)
    : QAbstractItemModel(parent), archives_(archives), icons_(icons) {
    // Single-shot and not restarted by later inserts, so a stream of inserts is told at most 250
    // ms after the first of them.
    batch_.setSingleShot(true);
    batch_.setInterval(250);
    connect(&batch_, &QTimer::timeout, this, &ZipTreeModel::Flush);
    connect(&archives_, &ZipArchives::archiveOpened, this, &ZipTreeModel::Opened);
    connect(&archives_, &ZipArchives::archiveClosing, this, &ZipTreeModel::Closing);
    // A listing's end shows at once what it found.
    connect(&archives_, &ZipArchives::listChanged, this, &ZipTreeModel::Flush);
    for (const auto& zip : archives_.Archives())
        Opened(zip.get());
}

ZipTreeModel::~ZipTreeModel() = default;

void ZipTreeModel::Opened(TZipObj* zip) {
    const int row = int(shownArchives_.size());
    beginInsertRows({}, row, row);
    shownArchives_.append(zip);
    // The archive's existing tree is announced within the same insert, so views see all of its
    // nodes at once.
    Announce(zip->Root(), row);
    endInsertRows();
    connect(zip, &TZipObj::nodeInserted, this, &ZipTreeModel::Inserted);
    connect(zip, &TZipObj::nodeAboutToBeRemoved, this, &ZipTreeModel::AboutToRemove);
    connect(zip, &TZipObj::nodeRemoved, this, &ZipTreeModel::Removed);
    connect(zip, &TZipObj::nodeChanged, this, &ZipTreeModel::Changed);
}

void ZipTreeModel::Closing(TZipObj* zip) {
    const int row = int(shownArchives_.indexOf(zip));
    if (row < 0)
        return;
    // Disconnected first, so no further node signals of the closing archive reach the model.
    disconnect(zip, nullptr, this, nullptr);
    beginRemoveRows({}, row, row);
    shownArchives_.removeAt(row);
    Forget(zip->Root());
    endRemoveRows();
    // Archives below the closed one move up; closing row 1 of 4 records the former rows 2 and 3 as
    // rows 1 and 2.
    for (int i = row; i < shownArchives_.size(); ++i)
        rows_.insert(shownArchives_[i]->Root(), i);
}

void ZipTreeModel::Announce(TZipNode* node, int row) {
    // A node told to the views comes with everything below it.
    rows_.insert(node, row);
    // Every child present now counts as shown; children added later wait in grown_ until Flush.
    shown_.insert(node, int(node->Children.size()));
    for (size_t i = 0; i < node->Children.size(); ++i)
        Announce(node->Children[i].get(), int(i));
}

void ZipTreeModel::Forget(TZipNode* node) {
    for (auto& child : node->Children)
        Forget(child.get());
    shown_.remove(node);
    rows_.remove(node);
    staleRows_.remove(node);
    grown_.remove(node);
}

void ZipTreeModel::Inserted(TZipNode* node) {
    // Only the parent is noted: Flush takes the children past its shown count as the new ones, so
    // several inserts under one parent become one range.
    grown_.insert(node->Parent);
    if (!batch_.isActive())
        batch_.start();
}

void ZipTreeModel::Flush() {
    batch_.stop();
    // The set is taken and emptied before any signal, so inserts made while views react start a
    // fresh batch.
    const QSet<TZipNode*> grown = std::exchange(grown_, {});
    for (TZipNode* parent : grown) {
        // Parents not yet shown come with their own parent's batch.
        const auto known = shown_.constFind(parent);
        if (known == shown_.constEnd())
            continue;
        // A folder shown with 3 children that now has 5 gets rows 3 to 4 inserted and its count
        // set to 5; no new children means nothing is told.
        const int from = *known;
        const int to = int(parent->Children.size()) - 1;
        if (to < from)
            continue;
        beginInsertRows(Known(parent), from, to);
        for (int i = from; i <= to; ++i)
            Announce(parent->Children[size_t(i)].get(), i);
        shown_.insert(parent, to + 1);
        endInsertRows();
    }
}

void ZipTreeModel::AboutToRemove(TZipNode* node) {
    TZipNode* parent = node->Parent;
    // Views are told only of a node they know under a shown parent; any other node is just
    // forgotten.
    const bool known = parent && shown_.contains(parent) && rows_.contains(node);
    if (known) {
        beginRemoveRows(Known(parent), RowOf(node), RowOf(node));
        // Marks that the begin here must be closed by endRemoveRows when the node removal signal
        // arrives.
        removing_ = true;
    }
    Forget(node);
}

void ZipTreeModel::Removed(TZipNode* parent) {
    // The parent's remaining children may have shifted, so their recorded rows are out of date
    // until RowOf rebuilds them.
    staleRows_.insert(parent);
    if (!removing_)
        return;
    removing_ = false;
    // The shown count drops by one to match the removed row.
    shown_[parent] -= 1;
    endRemoveRows();
}

void ZipTreeModel::Changed(TZipNode* node) {
    const QModelIndex at = Known(node);
    if (at.isValid())
        emit dataChanged(at, at);
}

int ZipTreeModel::RowOf(const TZipNode* node) const {
    const TZipNode* parent = node->Parent;
    // A stale parent's shown children get their rows from their current positions, once per
    // staleness; after child 1 of 4 is removed, the former children 2 and 3 become rows 1 and 2.
    if (parent && staleRows_.contains(parent)) {
        staleRows_.remove(parent);
        const int shown = shown_.value(parent);
        for (int i = 0; i < shown && i < int(parent->Children.size()); ++i)
            rows_.insert(parent->Children[size_t(i)].get(), i);
    }
    // -1 for a node the views do not know.
    return rows_.value(node, -1);
}

QModelIndex ZipTreeModel::Known(const TZipNode* node) const {
    if (!node || !rows_.contains(node))
        return {};
    return createIndex(RowOf(node), 0, const_cast<TZipNode*>(node));
}

QModelIndex ZipTreeModel::IndexOf(TZipNode* node) {
    // Flushing the pending batch first lets a node still waiting in it get an index; otherwise the
    // result is invalid.
    if (node && !rows_.contains(node))
        Flush();
    return Known(node);
}

TZipNode* ZipTreeModel::NodeAt(const QModelIndex& index) const {
    return index.isValid() ? static_cast<TZipNode*>(index.internalPointer()) : nullptr;
}

QModelIndex ZipTreeModel::index(int row, int column, const QModelIndex& parent) const {
    // Rows past the shown count are refused, so views never reach children not yet announced.
    if (column != 0 || row < 0 || row >= rowCount(parent))
        return {};
    if (!parent.isValid())
        return createIndex(row, 0, shownArchives_[row]->Root());
    return createIndex(row, 0, NodeAt(parent)->Children[size_t(row)].get());
}

QModelIndex ZipTreeModel::parent(const QModelIndex& child) const {
    const TZipNode* node = NodeAt(child);
    // A node whose parent is null or unknown gets the invalid index, placing it at the top level.
    return node ? Known(node->Parent) : QModelIndex();
}

int ZipTreeModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid())
        return int(shownArchives_.size());
    if (parent.column() != 0)
        return 0;
    return shown_.value(NodeAt(parent));
}

int ZipTreeModel::columnCount(const QModelIndex&) const {
    return 1;
}

QVariant ZipTreeModel::data(const QModelIndex& index, int role) const {
    const TZipNode* node = NodeAt(index);
    if (!node)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return node->Text;
    case Qt::DecorationRole:
        if (node->kind == TZipNode::Folder)
            return icons_.Folder();
        // An archive row takes its icon from its shown text, so its file's extension picks the
        // icon; other entries use their Name().
        return icons_.ForName(node->kind == TZipNode::Archive ? node->Text : node->Name());
    case Qt::ToolTipRole:
        return node->kind == TZipNode::Archive ? node->Zip->ZipPath : node->Path;
    default:
        return {};
    }
}

bool ZipTreeModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    TZipNode* node = NodeAt(index);
    if (role != Qt::EditRole || !node || node->kind != TZipNode::Archive)
        return false;
    const QString name = value.toString();
    // An unchanged name is rejected without attempting a rename.
    if (name == node->Text)
        return false;
    // The rename tells the views itself when it succeeds; on failure the node keeps its text.
    return archives_.RenameZip(node, name);
}

Qt::ItemFlags ZipTreeModel::flags(const QModelIndex& index) const {
    const TZipNode* node = NodeAt(index);
    if (!node)
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (node->kind == TZipNode::Archive)
        f |= Qt::ItemIsEditable;
    return f;
}
