/*
 * Lists the current task's queue with a pop-up menu of mark and browse commands. Every menu mark
 * command goes through Apply: it collects the selected rows or the whole queue and keeps the items
 * a test accepts. For each kept item it loads details if the URL is empty, applies the change and
 * writes it back. Afterwards it can save the task. A press on the mark column toggles one item
 * through ToggleMark. Browse opens an item online, or as a local file from the intranet root
 * folder or from the zip extracted into the temporary folder. The model follows the settings'
 * current task.
 */
#include "ui/main/TFormExplore.h"

#include "engine/documents/TTKApp.h"
#include "engine/documents/TTKTask.h"
#include "engine/queue/ItemFiles.h"
#include "engine/run/TarvikEngine.h"
#include "pages/AdInserts.h"
#include "platform/MessageSink.h"
#include "platform/WebLauncher.h"
#include "ui/main/ExploreModel.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// Test for the update commands: items whose state is qsSaved or later in the state order.
bool AtLeastSaved(const TTKQItem& item) {
    return item.State >= qsSaved;
}

} // namespace

TFormExplore::TFormExplore(TarvikEngine& engine, QWidget* parent) : QWidget(parent), engine_(engine) {
    setObjectName("TFormExplore");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    model_ = new ExploreModel(this);
    lvExplore_ = new QTreeView(this);
    lvExplore_->setObjectName("lvExplore");
    lvExplore_->setModel(model_);
    lvExplore_->setRootIsDecorated(false);
    lvExplore_->setItemsExpandable(false);
    // Every row is one line high: the view then asks only for the rows it paints.
    lvExplore_->setUniformRowHeights(true);
    lvExplore_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvExplore_->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvExplore_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvExplore_->setFrameShape(QFrame::NoFrame);
    lvExplore_->setAllColumnsShowFocus(true);
    lvExplore_->header()->setSectionResizeMode(QHeaderView::Interactive);
    lvExplore_->header()->setStretchLastSection(false);
    // One width per column; the loop reads ColumnCount entries from this array.
    const int widths[] = {40, 80, 160, 240, 60, 70, 130, 120, 45, 240};
    for (int c = 0; c < ExploreModel::ColumnCount; ++c)
        lvExplore_->setColumnWidth(c, widths[c]);
    // Mouse presses on the list reach eventFilter, which toggles marks and opens the pop-up menu.
    lvExplore_->viewport()->installEventFilter(this);
    layout->addWidget(lvExplore_);
    BuildMenu();

    connect(lvExplore_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TFormExplore::UpdateExploreMenu);
    connect(model_, &QAbstractItemModel::modelReset, this, &TFormExplore::UpdateExploreMenu);
    // A double-click opens the selected item through the DefaultBrowser case of Browse, which uses
    // the application's web launcher.
    connect(lvExplore_, &QTreeView::doubleClicked, this, [this] { Browse(BrowseWith::DefaultBrowser); });
    // Each change of the current task relists the view; open stays false here, so the queue is not
    // read from file.
    connect(&engine_.App(), &TTKApp::currentTaskChanged, this, [this](TTKTask* task) { SetExploreTask(task); });
    // Sets the row menus' enabled state for the starting, empty selection.
    UpdateExploreMenu();
}

TFormExplore::~TFormExplore() {
    ClearExplore();
}

// Adds a menu entry with an object name, so it can be found by name, and binds it to a member
// command of this form.
QAction* TFormExplore::AddCommand(QMenu* menu, const QString& name, const QString& caption,
                                  void (TFormExplore::*command)()) {
    QAction* action = menu->addAction(caption);
    action->setObjectName(name);
    connect(action, &QAction::triggered, this, command);
    return action;
}

void TFormExplore::BuildMenu() {
    popExplore_ = new QMenu(this);
    popExplore_->setObjectName("popExplore");
    // Both the submenu and its menu action get the name, so either can be found by it.
    auto subMenu = [this](QMenu* parent, const QString& name, const QString& caption) {
        QMenu* menu = parent->addMenu(caption);
        menu->setObjectName(name);
        menu->menuAction()->setObjectName(name);
        return menu;
    };
    QMenu* download = subMenu(popExplore_, "pmiDownload", "Mark for download");
    AddCommand(download, "pmiDownloadSelected", "Selected", &TFormExplore::MarkDownloadSelected);
    AddCommand(download, "pmiDownloadAll", "All", &TFormExplore::MarkDownloadAll);
    download->addSeparator();
    AddCommand(download, "pmiDownloadAllErrors", "All errors", &TFormExplore::MarkDownloadAllErrors);
    AddCommand(download, "pmiDownloadAllUnmarked", "All unmarked", &TFormExplore::MarkDownloadAllUnmarked);
    QMenu* update = subMenu(popExplore_, "pmiUpdate", "Mark for update");
    AddCommand(update, "pmiUpdateSelected", "Selected", &TFormExplore::MarkUpdateSelected);
    AddCommand(update, "pmiUpdateAll", "All", &TFormExplore::MarkUpdateAll);
    QMenu* map = subMenu(popExplore_, "pmiMap", "Mark for mapping");
    AddCommand(map, "pmiMapSelected", "Selected", &TFormExplore::MarkMapSelected);
    AddCommand(map, "pmiMapAll", "All", &TFormExplore::MarkMapAll);
    QMenu* unmark = subMenu(popExplore_, "pmiUnmark", "Unmark");
    AddCommand(unmark, "pmiUnmarkSelected", "Selected", &TFormExplore::UnmarkSelected);
    AddCommand(unmark, "pmiUnmarkAll", "All", &TFormExplore::UnmarkAll);
    popExplore_->addSeparator();
    QMenu* browse = subMenu(popExplore_, "pmiBrowse", "&Browse");
    QMenu* offline = subMenu(browse, "pmiOffline", "&Offline");
    QMenu* online = subMenu(browse, "pmiBrowseInternet", "On Internet");
    struct BrowseItem {
        QMenu* menu;
        const char* name;
        const char* caption;
        BrowseWith how;
        BrowserPrograms::Browser browser;
    };
    // Each entry ties a menu, an object name and a caption to a Browse mode and to the browser
    // whose program decides if the entry is enabled.
    const BrowseItem items[] = {
        {offline, "pmiOfflineInternetExplorer", "&Internet Explorer", BrowseWith::OfflineInternetExplorer,
         BrowserPrograms::InternetExplorer},
        {offline, "pmiOfflineNetscapeNavigator", "&Netscape Navigator", BrowseWith::OfflineNetscapeNavigator,
         BrowserPrograms::NetscapeNavigator},
        {online, "pmiOnlineInternetExplorer", "&Internet Explorer", BrowseWith::OnlineInternetExplorer,
         BrowserPrograms::InternetExplorer},
        {online, "pmiOnlineNetscapeNavigator", "&Netscape Navigator", BrowseWith::OnlineNetscapeNavigator,
         BrowserPrograms::NetscapeNavigator},
    };
    for (const BrowseItem& item : items) {
        QAction* action = item.menu->addAction(item.caption);
        action->setObjectName(item.name);
        // A browser that is not installed cannot be chosen.
        action->setEnabled(!BrowserPrograms::Program(item.browser).isEmpty());
        // The mode is copied out so the lambda keeps it after the local items array is gone.
        const BrowseWith how = item.how;
        connect(action, &QAction::triggered, this, [this, how] { Browse(how); });
    }
    // Only these submenus depend on a selection; the browse entries are also enabled by browser
    // availability, as set above.
    rowMenus_ = {download, update, map, unmark, browse};
    // The enabled state is refreshed each time the menu is about to open.
    connect(popExplore_, &QMenu::aboutToShow, this, &TFormExplore::UpdateExploreMenu);
}

void TFormExplore::SetExploreTask(TTKTask* task, bool open) {
    model_->SetTask(task);
    // Only an empty queue is read from its file, so items already in memory are not read again.
    if (task && open && task->Queue.Count() == 0)
        task->Queue.OpenQueue();
}

TTKTask* TFormExplore::ExploreTask() const {
    return model_->Task();
}

void TFormExplore::ClearExplore() {
    model_->SetTask(nullptr);
}

void TFormExplore::UpdateExploreMenu() {
    const bool selected = lvExplore_->selectionModel()->hasSelection();
    // Each submenu's own action is toggled, which greys out the whole submenu.
    for (QMenu* menu : rowMenus_)
        menu->menuAction()->setEnabled(selected);
}

QList<TTKQItem*> TFormExplore::SelectedItems() const {
    QList<int> rows;
    for (const QModelIndex& index : lvExplore_->selectionModel()->selectedRows())
        rows.append(index.row());
    // Sorting makes commands act in list order whatever order the rows were picked in; rows the
    // model has no item for are skipped below.
    std::sort(rows.begin(), rows.end());
    QList<TTKQItem*> items;
    for (int row : rows)
        if (TTKQItem* item = model_->Item(row))
            items.append(item);
    return items;
}

TTKQItem* TFormExplore::SelectedItem() const {
    const QModelIndex current = lvExplore_->currentIndex();
    // The focused row wins when it is selected; otherwise the first selected row in list order is
    // used, or null when nothing is selected.
    if (current.isValid() && lvExplore_->selectionModel()->isRowSelected(current.row(), {}))
        return model_->Item(current.row());
    const QList<TTKQItem*> items = SelectedItems();
    return items.isEmpty() ? nullptr : items.first();
}

void TFormExplore::Apply(bool selected, const Qualifies& qualifies, const Change& change, bool save) {
    TTKTask* task = model_->Task();
    // With no task, no command does anything.
    if (!task)
        return;
    TaskQueue& queue = task->Queue;
    QList<TTKQItem*> items;
    if (selected) {
        items = SelectedItems();
    } else {
        // Positions for which Queue.Item gives null are skipped.
        const int count = queue.Count();
        items.reserve(count);
        for (int n = 0; n < count; ++n)
            if (TTKQItem* item = queue.Item(n))
                items.append(item);
    }
    // The rows change together: the view is redrawn once at the end.
    model_->BeginUpdate();
    for (TTKQItem* item : items) {
        if (!qualifies(*item))
            continue;
        // An item being fetched keeps the details its slot loaded.
        const bool loaded = !item->URL.isEmpty();
        if (!loaded)
            queue.LoadDetails(item);
        change(queue, item);
        // WriteBack is told whether the details were loaded here, so details that a slot already
        // held are treated differently from ones loaded for this change.
        queue.WriteBack(item, !loaded);
    }
    model_->EndUpdate();
    if (save)
        task->Save();
}

void TFormExplore::MarkDownloadSelected() {
    // Marking for download also resets the state to qsNone and clears the item's stored result.
    Apply(true, [](const TTKQItem&) { return true; },
          [](TaskQueue& q, TTKQItem* item) {
              item->Mark = qmDownload;
              q.SetState(item, qsNone);
              q.ClearResult(item);
          },
          true);
}

void TFormExplore::MarkDownloadAll() {
    Apply(false, [](const TTKQItem&) { return true; },
          [](TaskQueue& q, TTKQItem* item) {
              q.SetState(item, qsNone);
              q.ClearResult(item);
              item->Mark = qmDownload;
          },
          true);
}

void TFormExplore::MarkDownloadAllErrors() {
    // These two download variants reset the state but keep the stored result.
    Apply(false, [](const TTKQItem& item) { return item.State == qsError; },
          [](TaskQueue& q, TTKQItem* item) {
              q.SetState(item, qsNone);
              item->Mark = qmDownload;
          },
          true);
}

void TFormExplore::MarkDownloadAllUnmarked() {
    Apply(false, [](const TTKQItem& item) { return item.Mark == qmNone; },
          [](TaskQueue& q, TTKQItem* item) {
              q.SetState(item, qsNone);
              item->Mark = qmDownload;
          },
          true);
}

void TFormExplore::MarkUpdateSelected() {
    // Only items in state qsSaved or later can be marked for update.
    Apply(true, AtLeastSaved,
          [](TaskQueue& q, TTKQItem* item) {
              item->Mark = qmUpdate;
              q.SetState(item, qsNone);
          },
          false);
}

void TFormExplore::MarkUpdateAll() {
    Apply(false, AtLeastSaved,
          [](TaskQueue& q, TTKQItem* item) {
              q.SetState(item, qsNone);
              item->Mark = qmUpdate;
          },
          true);
}

void TFormExplore::MarkMapSelected() {
    // Only pages can be marked for mapping.
    Apply(true, [](const TTKQItem& item) { return item.IsPage(); },
          [](TaskQueue& q, TTKQItem* item) {
              item->Mark = qmMap;
              q.SetState(item, qsNone);
          },
          false);
}

void TFormExplore::MarkMapAll() {
    Apply(false, [](const TTKQItem& item) { return item.IsPage(); },
          [](TaskQueue& q, TTKQItem* item) {
              q.SetState(item, qsNone);
              item->Mark = qmMap;
          },
          true);
}

void TFormExplore::UnmarkSelected() {
    // Only items in state qsNone lose their mark; every other item keeps it.
    Apply(true, [](const TTKQItem& item) { return item.State == qsNone; },
          [](TaskQueue&, TTKQItem* item) { item->Mark = qmNone; }, true);
}

void TFormExplore::UnmarkAll() {
    Apply(false, [](const TTKQItem& item) { return item.State == qsNone; },
          [](TaskQueue&, TTKQItem* item) { item->Mark = qmNone; }, true);
}

void TFormExplore::ToggleMark(TTKQItem* item) {
    // Null or taskless items, items not in state qsNone, and marks ordered after qmDownload are
    // left alone. Example: qmNone becomes qmDownload and qmDownload becomes qmNone. Nothing is
    // saved here.
    if (!item || !item->Task || item->State != qsNone || item->Mark > qmDownload)
        return;
    TaskQueue& queue = item->Task->Queue;
    const bool loaded = !item->URL.isEmpty();
    if (!loaded)
        queue.LoadDetails(item);
    item->Mark = item->Mark == qmNone ? qmDownload : qmNone;
    queue.WriteBack(item, !loaded);
}

void TFormExplore::showEvent(QShowEvent* event) {
    // Rows a run added or changed since the last hand-over show at once, not at the next one.
    model_->Flush();
    QWidget::showEvent(event);
}

// A press on the mark column toggles that row's mark. A right press also selects the row under the
// cursor when it is not selected, and then opens the menu at the press point.
bool TFormExplore::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lvExplore_->viewport() && event->type() == QEvent::MouseButtonPress) {
        const auto* press = static_cast<QMouseEvent*>(event);
        const QPoint at = press->position().toPoint();
        const QModelIndex index = lvExplore_->indexAt(at);
        // The first column holds nothing but the mark image.
        if (index.isValid() && index.column() == ExploreModel::colMark)
            ToggleMark(model_->Item(index.row()));
        if (press->button() == Qt::RightButton) {
            // A right press on an already selected row keeps the whole selection, so commands act
            // on every selected row; a press on empty space keeps the selection as it is.
            if (index.isValid() && !lvExplore_->selectionModel()->isRowSelected(index.row(), {}))
                lvExplore_->selectionModel()->select(
                    index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            UpdateExploreMenu();
            popExplore_->popup(lvExplore_->viewport()->mapToGlobal(at));
            // Consuming the right press stops the view from changing the selection or the current
            // row itself.
            return true;
        }
    }
    // Other events, left presses on the mark column included, go on to the view.
    return QWidget::eventFilter(watched, event);
}

void TFormExplore::Browse(BrowseWith how) {
    TTKQItem* item = SelectedItem();
    if (!item || !item->Task)
        return;
    TTKTask& task = *item->Task;
    TTKApp& app = engine_.App();
    // Details are loaded only to read the URL, and they are released again when this call loaded
    // them.
    const bool loaded = !item->URL.isEmpty();
    if (!loaded)
        task.Queue.LoadDetails(item);
    // The URL is copied first because the item's details may be released on the next line.
    const QByteArray url = item->URL;
    if (!loaded)
        TaskQueue::ReleaseDetails(item);

    // Online browsing opens the URL itself; when ads are on, it opens a frameset file in the
    // temporary folder that wraps the URL. If that file cannot be written, the error is reported
    // and nothing opens.
    if (how == BrowseWith::OnlineInternetExplorer || how == BrowseWith::OnlineNetscapeNavigator) {
        QString online = QString::fromLatin1(url);
        if (!app.NoAds) {
            // The page is shown below the banner, in a frameset of the temporary folder.
            const QString frameset = app.GetTempFolder() + "Tarvik.htm";
            QString error;
            if (!WriteAdFrameset(url, frameset, &error)) {
                app.messages().error(error);
                return;
            }
            online = frameset;
        }
        BrowserPrograms::Open(how == BrowseWith::OnlineInternetExplorer ? BrowserPrograms::InternetExplorer
                                                                        : BrowserPrograms::NetscapeNavigator,
                              online, starter_);
        return;
    }

    QString local;
    // Intranet tasks keep their files under the task's root folder. Other tasks keep them in the
    // zip at Destination, which is extracted into the temporary folder first.
    if (task.IntranetMode) {
        local = ItemLocalFile(TaskRootFolder(app, task), url);
    } else {
        if (!QFileInfo::exists(task.Destination)) {
            app.messages().error("Zip file does not exist");
            return;
        }
        ZipArchives& archives = engine_.Archives();
        // Extraction runs only when the zip opens; the local path is built either way.
        if (archives.OpenZip(task.Destination))
            archives.ExtractForBrowsing();
        local = ItemLocalFile(app.GetTempFolder(), url);
    }
    switch (how) {
    case BrowseWith::OfflineInternetExplorer:
        BrowserPrograms::Open(BrowserPrograms::InternetExplorer, local, starter_);
        break;
    case BrowseWith::OfflineNetscapeNavigator:
        BrowserPrograms::Open(BrowserPrograms::NetscapeNavigator, local, starter_);
        break;
    // DefaultBrowser opens the local file through the application's web launcher; nothing happens
    // when there is none.
    default:
        if (WebLauncher* web = app.web())
            web->open(local);
        break;
    }
}
