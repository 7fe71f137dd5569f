/*
 * Shows the archive entry list in a flat, read-only tree view over the shared ZipListModel and
 * turns its events into signals. Header clicks sort the model through SortBy. Each selection
 * change emits the totals that ZipArchives::SelectionTotals makes of the selected rows. A double
 * click on a row emits RowActivated, and the Delete key emits DeleteRequested.
 */
#include "ui/archives/TFormZip.h"

#include "engine/archives/ZipArchives.h"
#include "ui/archives/ZipListModel.h"

#include <QDateTime>
#include <QHeaderView>
#include <QLocale>
#include <QKeyEvent>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

TFormZip::TFormZip(ZipListModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName(QStringLiteral("TFormZip"));
    lvZip_ = new QTreeView(this);
    lvZip_->setObjectName(QStringLiteral("lvZip"));
    lvZip_->setRootIsDecorated(false);
    lvZip_->setUniformRowHeights(true);
    lvZip_->setAllColumnsShowFocus(true);
    lvZip_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvZip_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvZip_->setModel(&model_);
    QHeaderView* header = lvZip_->header();
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(false);
    header->setStretchLastSection(true);
    header->resizeSection(ZipListModel::ColName, 200);
    for (int c : {ZipListModel::ColSize, ZipListModel::ColPacked})
        header->resizeSection(c, 80);
    header->resizeSection(ZipListModel::ColRatio, 55);
    // Wide enough for a date and time in the user's format.
    const QString widest = QLocale().toString(QDateTime(QDate(2000, 12, 28), QTime(23, 59, 59)), QLocale::ShortFormat);
    header->resizeSection(ZipListModel::ColModified, std::max(130, fontMetrics().horizontalAdvance(widest) + 24));
    connect(header, &QHeaderView::sectionClicked, this, &TFormZip::SortBy);
    connect(lvZip_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        emit SelectionTotals(ZipArchives::SelectionTotals(SelectedRows()));
    });
    connect(lvZip_, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& at) {
        if (at.isValid())
            emit RowActivated();
    });
    lvZip_->installEventFilter(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(lvZip_);
}

QList<ZipListRow> TFormZip::SelectedRows() const {
    QList<ZipListRow> rows;
    // Rows are copied from the model by row number, in the order the selection model gives them.
    for (const QModelIndex& at : lvZip_->selectionModel()->selectedRows())
        rows.append(model_.Row(at.row()));
    return rows;
}

void TFormZip::SortBy(int column) {
    // The first click on a column sorts it ascending; only a further click on the same column
    // while it is ascending reverses it. Clicking Size three times gives ascending, descending,
    // ascending; a click on Name then starts ascending.
    sortOrder_ = column == sortColumn_ && sortOrder_ == Qt::AscendingOrder ? Qt::DescendingOrder
                                                                           : Qt::AscendingOrder;
    sortColumn_ = column;
    lvZip_->header()->setSortIndicatorShown(true);
    lvZip_->header()->setSortIndicator(column, sortOrder_);
    model_.sort(column, sortOrder_);
}

bool TFormZip::eventFilter(QObject* watched, QEvent* event) {
    // The Delete key is consumed here, so the view never handles it itself.
    if (watched == lvZip_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        emit DeleteRequested();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
