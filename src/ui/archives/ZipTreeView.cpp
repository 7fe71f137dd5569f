/*
 * Keeps the tree's current row and the archives' selection in step in both directions. A user's
 * move goes through UserMoved to the archives, which may refuse it. The archives' selectionChanged
 * and every row removal run Follow, which moves the view to whatever node the archives hold
 * selected. The counter following_ marks moves the view makes by itself, so the currentChanged
 * they raise is not taken for a user's choice.
 */
#include "ui/archives/ZipTreeView.h"

#include "engine/archives/ZipArchives.h"
#include "ui/archives/ZipTreeModel.h"

#include <QKeyEvent>
#include <QTimer>

ZipTreeView::ZipTreeView(ZipArchives& archives, ZipTreeModel& model, QWidget* parent)
    : QTreeView(parent), archives_(archives), model_(model) {
    setObjectName(QStringLiteral("tvZip"));
    setHeaderHidden(true);
    setUniformRowHeights(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setModel(&model_);
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { UserMoved(current); });
    connect(&archives_, &ZipArchives::selectionChanged, this, [this] { Follow(); });
    // Rows leaving the tree move the view's current row by themselves: that is no user's choice.
    connect(&model_, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this] { ++following_; });
    connect(&model_, &QAbstractItemModel::rowsRemoved, this, [this] {
        --following_;
        // Follow waits for the next turn of the event loop, after the removal has settled, because
        // the row Qt made current need not be the selected node.
        QTimer::singleShot(0, this, [this] { Follow(); });
    });
    // A newly opened archive shows its first level.
    connect(&archives_, &ZipArchives::archiveOpened, this,
            [this](TZipObj* zip) { expand(model_.IndexOf(zip->Root())); });
    Follow();
}

TZipNode* ZipTreeView::CurrentNode() const {
    return model_.NodeAt(currentIndex());
}

void ZipTreeView::UserMoved(const QModelIndex& current) {
    if (following_)
        return;
    TZipNode* node = model_.NodeAt(current);
    if (!node || node == archives_.Selected())
        return;
    // When the archives are busy or refuse the node, the view snaps back on the next turn of the
    // loop, not inside the currentChanged handler that is still running.
    if (archives_.Busy() || !archives_.Select(node))
        QTimer::singleShot(0, this, [this] { Follow(); });
}

void ZipTreeView::Follow() {
    ++following_;
    const QModelIndex at = model_.IndexOf(archives_.Selected());
    // Nothing is touched when the node is already current and selected, so no extra currentChanged
    // or scroll comes of it.
    if (at != currentIndex() || !selectionModel()->isSelected(at)) {
        if (at.isValid()) {
            setCurrentIndex(at);
            scrollTo(at);
        } else {
            selectionModel()->clear();
        }
    }
    --following_;
}

void ZipTreeView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Delete && state() != QAbstractItemView::EditingState) {
        emit DeleteRequested();
        return;
    }
    QTreeView::keyPressEvent(event);
}
