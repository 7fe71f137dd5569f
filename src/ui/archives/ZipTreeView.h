#pragma once

#include <QTreeView>

class ZipArchives;
class ZipTreeModel;
struct TZipNode;

// The archive tree `tvZip`. A click moves the archives' selection; when the archives refuse (an
// operation or listing runs, or another archive is locked while a download is packed) the tree
// goes back to the node that stays selected. The Delete key deletes through `DeleteRequested`.
class ZipTreeView : public QTreeView {
    Q_OBJECT
public:
    ZipTreeView(ZipArchives& archives, ZipTreeModel& model, QWidget* parent = nullptr);

    ZipTreeModel& Model() const { return model_; }
    TZipNode* CurrentNode() const;

signals:
    void DeleteRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void UserMoved(const QModelIndex& current);
    void Follow();

    ZipArchives& archives_;
    ZipTreeModel& model_;
    int following_ = 0;
};
