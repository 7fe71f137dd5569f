/*
 * Serves a task's queue to a table view without reading every item up front. rows_ counts the rows
 * the view knows and shownRows_ the rows the queue has reported. Flush, run by the paced timer or
 * by the end of an update batch, turns the difference into row insertions and the pending changed
 * range into one dataChanged signal. ShowItem and Clear are the queue's entry points. data reads
 * cheap columns straight from the item and the text columns through Texts, which loads an item's
 * details only for the read and caches the results per row.
 */
#include "ui/main/ExploreModel.h"

#include "engine/documents/TTKTask.h"
#include "engine/queue/TTKQItem.h"
#include "pages/DisplayText.h"

#include <QColor>
#include <QPainter>
#include <QPixmap>

namespace {

// Rows whose texts are kept after painting; a screen shows far fewer.
constexpr int kKeptRows = 2000;
// While a run adds and writes back items, new and changed rows reach the view at most this often
// (each hand-over costs the view a pass over the rows it spans); the first change after a quiet
// spell, such as a click on a mark, goes at once.
constexpr std::chrono::milliseconds kFlushInterval{500};

QString Latin(const QByteArray& bytes) {
    return QString::fromLatin1(bytes);
}

} // namespace

ExploreModel::ExploreModel(QObject* parent)
    : QAbstractTableModel(parent), flush_(kFlushInterval), texts_(kKeptRows) {
    connect(&flush_, &QTimer::timeout, this, &ExploreModel::Flush);
}

ExploreModel::~ExploreModel() {
    // The link is undone only if the task still points here; task_ is a QPointer, so a destroyed
    // task leaves it null and nothing is touched.
    if (task_ && task_->ExploreList == this)
        task_->ExploreList = nullptr;
}

void ExploreModel::SetTask(TTKTask* task) {
    // Another model may have taken the old task over since; its link is then left alone.
    if (task_ && task_->ExploreList == this)
        task_->ExploreList = nullptr;
    beginResetModel();
    task_ = task;
    rows_ = 0;
    shownRows_ = 0;
    changedFirst_ = changedLast_ = -1;
    texts_.clear();
    if (task) {
        task->ExploreList = this;
        // The items the queue has made already; an item not yet made ends the list.
        const TaskQueue& queue = task->Queue;
        const int count = queue.Count();
        // Example: Count 10 with items 0 to 6 made and item 7 not yet made gives a list of 7 rows;
        // later rows arrive through ShowItem.
        while (shownRows_ < count && queue.Item(shownRows_))
            ++shownRows_;
        rows_ = shownRows_;
    }
    endResetModel();
}

TTKTask* ExploreModel::Task() const {
    return task_;
}

TTKQItem* ExploreModel::Item(int row) const {
    // Bounded by rows_, not by the queue's count, so rows the view has not been told of yet yield
    // null.
    if (!task_ || row < 0 || row >= rows_)
        return nullptr;
    return task_->Queue.Item(row);
}

int ExploreModel::ImageIndex(const TTKQItem& item) {
    switch (item.State) {
    case qsNone:
    case qsDownloading:
    case qsUpdating:
    case qsDownloaded: // between fetched and saved the image stays the mark's
        // Marks above 3 share picture 3; e.g. mark 1 gives the green arrow.
        return std::min<int>(item.Mark, 3);
    case qsError:
        return 4;
    default:
        return 5;
    }
}

QColor ExploreModel::StateColour(int state) {
    switch (state) {
    case qsNone:
        return QColor(0x80, 0x80, 0x80);
    case qsDownloading:
    case qsUpdating:
        return QColor(0x00, 0x80, 0x00);
    case qsError:
        return QColor(0xFF, 0x00, 0x00);
    case qsUpdated:
        return QColor(0x80, 0x00, 0x00);
    default:
        // Every other state, qsDownloaded among them, is drawn navy.
        return QColor(0x00, 0x00, 0x80);
    }
}

QIcon ExploreModel::MarkImage(int index) {
    // 0 an empty box, 1 a green arrow down (download), 2 a blue tree (map), 3 an orange circle
    // arrow (update), 4 a red cross (error), 5 a green tick (done).
    static QList<QIcon> images;
    // Drawn on the first call and kept for the program's life; each picture starts as a white box
    // with a dark outline, and picture 0 is that box alone.
    if (images.isEmpty()) {
        for (int i = 0; i < 6; ++i) {
            QPixmap pixmap(16, 16);
            pixmap.fill(Qt::transparent);
            QPainter p(&pixmap);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(QColor(0x40, 0x40, 0x40), 1));
            p.setBrush(Qt::white);
            p.drawRect(1, 1, 13, 13);
            switch (i) {
            case 1: {
                p.setPen(Qt::NoPen);
                p.setBrush(QColor(0x00, 0x99, 0x00));
                const QPointF arrow[] = {{4, 3}, {11, 3}, {11, 7}, {13, 7}, {7.5, 13}, {2, 7}, {4, 7}};
                p.drawPolygon(arrow, 7);
                break;
            }
            case 2:
                p.setPen(QPen(QColor(0x00, 0x40, 0xC0), 2));
                p.drawLine(QPointF(4, 4), QPointF(4, 11));
                p.drawLine(QPointF(4, 7), QPointF(11, 7));
                p.drawLine(QPointF(4, 11), QPointF(11, 11));
                p.drawLine(QPointF(4, 4), QPointF(11, 4));
                break;
            case 3:
                p.setPen(QPen(QColor(0xE0, 0x80, 0x00), 2));
                p.setBrush(Qt::NoBrush);
                // Angles are in sixteenths of a degree: the arc starts at 60 degrees and runs 280,
                // leaving a gap where the head goes.
                p.drawArc(QRectF(3.5, 3.5, 8, 8), 60 * 16, 280 * 16);
                p.setPen(Qt::NoPen);
                p.setBrush(QColor(0xE0, 0x80, 0x00));
                {
                    const QPointF head[] = {{9, 2}, {13, 4.5}, {9, 7}};
                    p.drawPolygon(head, 3);
                }
                break;
            case 4:
                p.setPen(QPen(QColor(0xE0, 0x00, 0x00), 2.2));
                p.drawLine(QPointF(4, 4), QPointF(11, 11));
                p.drawLine(QPointF(11, 4), QPointF(4, 11));
                break;
            case 5:
                p.setPen(QPen(QColor(0x00, 0x80, 0x00), 2.2));
                p.drawLine(QPointF(3.5, 8), QPointF(6.5, 11));
                p.drawLine(QPointF(6.5, 11), QPointF(12, 4));
                break;
            default:
                break;
            }
            p.end();
            images.append(QIcon(pixmap));
        }
    }
    // An index outside 0 to 5 gives an empty icon.
    return images.value(index);
}

int ExploreModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

int ExploreModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

const ExploreModel::RowTexts* ExploreModel::Texts(int row) const {
    // A cached row returns without touching the item.
    if (const RowTexts* kept = texts_.object(row))
        return kept;
    TTKQItem* item = Item(row);
    if (!item)
        return nullptr;
    // The dispatcher may hold the item's details while it fetches it: they are left loaded.
    const bool loaded = !item->URL.isEmpty();
    if (!loaded)
        task_->Queue.LoadDetails(item);
    auto* texts = new RowTexts{FromPageText(item->Title), Latin(item->URL), Latin(item->LastModified),
                               FromPageText(item->Result), Latin(item->Referrer)};
    if (!loaded)
        TaskQueue::ReleaseDetails(item);
    ++textLoads_;
    // The cache takes ownership and may evict the least recently used rows; data uses the returned
    // pointer before any other insertion.
    texts_.insert(row, texts);
    return texts;
}

QVariant ExploreModel::data(const QModelIndex& index, int role) const {
    const TTKQItem* item = Item(index.row());
    if (!item)
        return {};
    // Every column, the empty ones too, takes the state's colour.
    if (role == Qt::ForegroundRole)
        return StateColour(item->State);
    if (role == Qt::DecorationRole) {
        if (index.column() != colMark)
            return {};
        return MarkImage(ImageIndex(*item));
    }
    // A tool tip shows the same text as the cell.
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    // These columns come from the item's own fields and need no details loaded.
    switch (index.column()) {
    case colMark:
        return {};
    case colStatus:
        return TTKQItem::StateText(item->State);
    case colType:
        return QString(item->FileType);
    case colSize:
        return QString::number(item->Size);
    case colLevel:
        return QString::number(item->Level);
    default:
        break;
    }
    const RowTexts* texts = Texts(index.row());
    if (!texts)
        return {};
    switch (index.column()) {
    case colTitle:
        return texts->Title;
    case colURL:
        return texts->URL;
    case colLastModified:
        return texts->LastModified;
    case colResult:
        return texts->Result;
    case colReferrer:
        return texts->Referrer;
    default:
        return {};
    }
}

QVariant ExploreModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const char* const titles[] = {"Mark", "Status",        "Title",           "URL",   "Type",
                                         "Size", "Last Modified", "Download Result", "Level", "Referrer"};
    // The titles follow the Column enum's order; a section outside it has no title.
    return section >= 0 && section < ColumnCount ? QString(titles[section]) : QVariant();
}

void ExploreModel::ShowItem(TTKQItem& item) {
    // Items of any other task are ignored.
    if (!task_ || item.Task != task_)
        return;
    const int row = item.Number();
    if (row < 0)
        return;
    // A row beyond rows_ is new and only raises shownRows_. A known row drops its cached texts, so
    // the next paint reads them afresh, and widens the changed range: changes at rows 5, 2 and 9
    // give 2 to 9.
    if (row >= rows_) {
        shownRows_ = std::max(shownRows_, row + 1);
    } else {
        texts_.remove(row);
        changedFirst_ = changedFirst_ < 0 ? row : std::min(changedFirst_, row);
        changedLast_ = std::max(changedLast_, row);
    }
    Schedule();
}

void ExploreModel::Clear() {
    // Keeps the task and the task's link to this model, unlike SetTask.
    beginResetModel();
    rows_ = 0;
    shownRows_ = 0;
    changedFirst_ = changedLast_ = -1;
    texts_.clear();
    endResetModel();
}

void ExploreModel::BeginUpdate() {
    ++updating_;
}

void ExploreModel::EndUpdate() {
    // Calls nest; the outermost EndUpdate flushes at once, and one without a matching BeginUpdate
    // does nothing.
    if (updating_ > 0 && --updating_ == 0)
        Flush();
}

void ExploreModel::Schedule() {
    // Inside a batch nothing is timed, because the closing EndUpdate flushes.
    if (!updating_)
        flush_.StartPaced();
}

void ExploreModel::Flush() {
    // The pacing timer is told of every flush, whether it came from its timeout or from EndUpdate.
    flush_.Fired();
    if (changedFirst_ >= 0) {
        const int first = changedFirst_;
        // Clipped to the rows the view knows: a range of 3 to 12 with rows_ at 10 signals 3 to 9,
        // and rows 10 to 12 arrive below as insertions.
        const int last = std::min(changedLast_, rows_ - 1);
        changedFirst_ = changedLast_ = -1;
        if (last >= first)
            emit dataChanged(index(first, 0), index(last, ColumnCount - 1));
    }
    // Only rows whose items the queue holds are listed.
    if (task_) {
        const int count = task_->Queue.Count();
        // A row reported beyond the queue's count is not listed.
        shownRows_ = std::min(shownRows_, count);
    }
    // Changes are signalled before insertions, while the changed range still lies within the rows
    // the view knows.
    if (shownRows_ > rows_) {
        beginInsertRows({}, rows_, shownRows_ - 1);
        rows_ = shownRows_;
        endInsertRows();
    }
}
