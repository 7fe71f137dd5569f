#pragma once

#include <QAbstractItemModel>
#include <QHash>
#include <QList>
#include <QSet>
#include <QTimer>

class TZipObj;
class ZipArchives;
class ZipIconCache;
struct TZipNode;

// The archive tree over the open archives: a top row per archive, its folders and files below.
// The archives own the nodes; this model only tells views about them. Nodes made by a listing or
// a packing are announced in batches (every quarter second while they come in, and when the
// listing ends), so an archive of many thousand entries fills the tree without a view update per
// entry. Only top rows can be edited: editing renames the archive file.
class ZipTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    ZipTreeModel(ZipArchives& archives, ZipIconCache& icons, QObject* parent = nullptr);
    ~ZipTreeModel() override;

    TZipNode* NodeAt(const QModelIndex& index) const;
    // The index of a node; nodes not yet announced are announced first.
    QModelIndex IndexOf(TZipNode* node);
    // Announces every node made since the last batch.
    void Flush();

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    void Opened(TZipObj* zip);
    void Closing(TZipObj* zip);
    void Inserted(TZipNode* node);
    void AboutToRemove(TZipNode* node);
    void Removed(TZipNode* parent);
    void Changed(TZipNode* node);
    void Announce(TZipNode* node, int row);
    void Forget(TZipNode* node);
    int RowOf(const TZipNode* node) const;
    QModelIndex Known(const TZipNode* node) const;

    ZipArchives& archives_;
    ZipIconCache& icons_;
    QList<TZipObj*> shownArchives_;
    // Children each announced node has told the views about; the first that many are shown.
    QHash<const TZipNode*, int> shown_;
    // Rows of announced nodes; parents whose rows moved since are renumbered when next asked.
    mutable QHash<const TZipNode*, int> rows_;
    mutable QSet<const TZipNode*> staleRows_;
    QSet<TZipNode*> grown_; // parents that got nodes since the last batch
    bool removing_ = false;
    QTimer batch_;
};
