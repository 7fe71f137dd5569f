/*
 * Hosts the task list: a toolbar with a category box and command buttons, a tree view over a
 * TaskListModel, and a context menu. Commands act on the selected rows through TaskList.
 * UpdateCommands recomputes which commands are allowed after each selection or list change,
 * applies that to actions and buttons found by object name, and emits commandsChanged. Dialogs run
 * through exec_, and finding and starting browser programs go through replaceable functions.
 * Categories are filled on the first show and again each time the box drops down, and editing the
 * category text switches the list.
 */
#include "ui/tasks/TFormScheduler.h"

#include "engine/documents/TTKApp.h"
#include "engine/documents/TTKTask.h"
#include "pages/AdInserts.h"
#include "pages/ErrorReport.h"
#include "platform/MessageSink.h"
#include "platform/WebLauncher.h"
#include "schedule/TaskList.h"
#include "ui/shared/BrowserPrograms.h"
#include "ui/tasks/TCategoryBox.h"
#include "ui/tasks/TaskColumnWidths.h"
#include "ui/tasks/TaskListModel.h"
#include "ui/tasks/TaskRowDelegate.h"
#include "ui/tasks/TdlgEditTask.h"
#include "ui/tasks/TdlgRunTask.h"
#include "ui/tasks/TdlgSchedule.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QHeaderView>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QProcess>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// Asked when an offline browse finds no Zip file for a non-intranet task.
constexpr const char* kNotRun = "This task has not been run, or its resulting Zip file no longer exists. Run it now?";

} // namespace

TFormScheduler::TFormScheduler(TTKApp& app, TaskList& list, QWidget* parent)
    : QWidget(parent), app_(app), list_(list) {
    setObjectName(QStringLiteral("FormScheduler"));
    // The default starter launches the program detached and reports whether it started.
    startProgram_ = [](const QString& program, const QStringList& arguments) {
        return QProcess::startDetached(program, arguments);
    };
    // The int kind is cast to the browser enum: 0 is the first kind, 1 the second.
    findBrowser_ = [](int kind) { return BrowserPrograms::Program(BrowserPrograms::Browser(kind)); };

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Built before the view and actions; UpdateCommands later finds its buttons by object name.
    BuildToolBar();
    layout->addWidget(toolBar_);

    model_ = new TaskListModel(list_, this);
    lvTasks_ = new QTreeView(this);
    lvTasks_->setObjectName(QStringLiteral("lvTasks"));
    lvTasks_->setModel(model_);
    // The view owns the delegate; IconAt uses the delegate's icon rectangle to hit-test clicks.
    delegate_ = new TaskRowDelegate(lvTasks_);
    lvTasks_->setItemDelegate(delegate_);
    lvTasks_->setRootIsDecorated(false);
    lvTasks_->setUniformRowHeights(true);
    lvTasks_->setAllColumnsShowFocus(true);
    lvTasks_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvTasks_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Double-click is not an edit trigger, so a double-click browses instead of renaming.
    lvTasks_->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    lvTasks_->setIconSize(QSize(16, 16));
    lvTasks_->setContextMenuPolicy(Qt::CustomContextMenu);
    lvTasks_->header()->setStretchLastSection(false);
    lvTasks_->header()->setSectionsMovable(false);
    new TaskColumnWidths(*lvTasks_, list_.display());
    // The viewport filter handles presses on state icons and the list's tool tips.
    lvTasks_->viewport()->installEventFilter(this);
    lvTasks_->viewport()->setMouseTracking(true);
    layout->addWidget(lvTasks_, 1);

    // Must run before any UpdateCommands call, because that method uses copyMenu_ and browseMenu_.
    BuildActions();

    connect(lvTasks_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { UpdateCommands(); });
    connect(lvTasks_, &QTreeView::doubleClicked, this, [this] { Browse(BrowseVia::Default); });
    connect(lvTasks_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // The states are refreshed before the menu pops up, so it reflects the row under the
        // click.
        UpdateCommands();
        popTask_->popup(lvTasks_->viewport()->mapToGlobal(pos));
    });
    // A saved task may change what its row allows, and a run starting or ending changes Explore.
    connect(&list_, &TaskList::rowChanged, this, [this] { UpdateCommands(); });
    connect(&list_, &TaskList::rowsReset, this, [this] { UpdateCommands(); });
    connect(&list_, &TaskList::rowRemoved, this, [this] { UpdateCommands(); });

    // A zero panel colour keeps the default palette.
    if (app_.PanelColor) {
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, QColor::fromRgba(app_.PanelColor));
        setPalette(palette);
        setAutoFillBackground(true);
        toolBar_->setPalette(palette);
        // A tool bar fills with the button colour unless told otherwise.
        toolBar_->setBackgroundRole(QPalette::Window);
        toolBar_->setAutoFillBackground(true);
    }
    UpdateCommands();
}

TFormScheduler::~TFormScheduler() = default;

// The browser items depend on the finder, so their states are recomputed at once.
void TFormScheduler::setBrowserFinder(BrowserFinder finder) {
    findBrowser_ = std::move(finder);
    UpdateCommands();
}

QString TFormScheduler::BrowserProgram(int kind) const {
    // Without a finder, every browser is reported missing, which disables its menu items.
    return findBrowser_ ? findBrowser_(kind) : QString();
}

void TFormScheduler::BuildToolBar() {
    toolBar_ = new QToolBar(this);
    toolBar_->setObjectName(QStringLiteral("tbTasks"));
    toolBar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    cmbCategory_ = new TCategoryBox(toolBar_);
    cmbCategory_->setObjectName(QStringLiteral("cmbCategory"));
    cmbCategory_->setToolTip(QStringLiteral("Task Category"));
    // Wide enough for 16 characters, whatever the items hold.
    cmbCategory_->setMinimumContentsLength(16);
    cmbCategory_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    toolBar_->addWidget(cmbCategory_);
    toolBar_->addSeparator();
    // The items are refilled each time the box drops down, so it lists the categories as they are
    // then.
    connect(cmbCategory_, &TCategoryBox::dropDown, this, &TFormScheduler::FillCategories);
    // Fires on every keystroke and on choosing an item; each change switches the list's category.
    connect(cmbCategory_, &QComboBox::editTextChanged, this, &TFormScheduler::CategoryChange);

    // Browse has no slot here because it takes an argument; it is connected with the default route
    // below.
    const struct {
        const char* name;
        const char* text;
        void (TFormScheduler::*slot)();
    } buttons[] = {
        {"btnRun", "Run", &TFormScheduler::Run},
        {"btnStop", "Stop", &TFormScheduler::Stop},
        {"btnBrowse", "Browse", nullptr},
        {"btnExplore", "Explore", &TFormScheduler::Explore},
        {"btnEdit", "Edit", &TFormScheduler::Edit},
        {"btnSchedule", "Schedule", &TFormScheduler::Schedule},
        {"btnDelete", "Delete", &TFormScheduler::Delete},
    };
    for (const auto& b : buttons) {
        auto* button = new QToolButton(toolBar_);
        button->setObjectName(QLatin1String(b.name));
        button->setText(QLatin1String(b.text));
        button->setAutoRaise(true);
        if (b.slot)
            connect(button, &QToolButton::clicked, this, b.slot);
        else
            connect(button, &QToolButton::clicked, this, [this] { Browse(BrowseVia::Default); });
        toolBar_->addWidget(button);
    }
}

// With a null slot, the action is left unconnected for the caller to connect.
QAction* TFormScheduler::NewAction(const char* name, const QString& text, void (TFormScheduler::*slot)()) {
    auto* action = new QAction(text, this);
    action->setObjectName(QLatin1String(name));
    if (slot)
        connect(action, &QAction::triggered, this, slot);
    return action;
}

void TFormScheduler::BuildActions() {
    popTask_ = new QMenu(this);
    popTask_->setObjectName(QStringLiteral("popTask"));

    // Each browse action captures its own route by value.
    auto browseVia = [this](const char* name, const QString& text, BrowseVia via) {
        QAction* action = NewAction(name, text, nullptr);
        connect(action, &QAction::triggered, this, [this, via] { Browse(via); });
        return action;
    };
    copyMenu_ = new QMenu(QStringLiteral("&Copy"), this);
    copyMenu_->setObjectName(QStringLiteral("pmiCopy"));
    copyMenu_->addAction(NewAction("pmiCopyStartPageURL", "Start Page URL", &TFormScheduler::CopyStartURL));
    copyMenu_->addAction(
        NewAction("pmiCopyLocalStartPageURL", "Start Page URL (local)", &TFormScheduler::CopyLocalStartURL));

    offlineMenu_ = new QMenu(QStringLiteral("&Offline"), this);
    offlineMenu_->setObjectName(QStringLiteral("pmiOffline"));
    offlineMenu_->addAction(
        browseVia("pmiOfflineInternetExplorer", "&Internet Explorer...", BrowseVia::OfflineInternetExplorer));
    offlineMenu_->addAction(
        browseVia("pmiOfflineNetscapeNavigator", "&Netscape Navigator...", BrowseVia::OfflineNetscapeNavigator));
    offlineMenu_->addAction(browseVia("pmiOfflineBrowser", "Integrated &Browser", BrowseVia::OfflineBrowser));
    onlineMenu_ = new QMenu(QStringLiteral("On &Internet"), this);
    onlineMenu_->setObjectName(QStringLiteral("pmiBrowseInternet"));
    onlineMenu_->addAction(
        browseVia("pmiOnlineInternetExplorer", "&Internet Explorer...", BrowseVia::OnlineInternetExplorer));
    onlineMenu_->addAction(
        browseVia("pmiOnlineNetscapeNavigator", "&Netscape Navigator...", BrowseVia::OnlineNetscapeNavigator));
    onlineMenu_->addAction(browseVia("pmiOnlineBrowser", "Integrated &Browser", BrowseVia::OnlineBrowser));
    browseMenu_ = new QMenu(QStringLiteral("&Browse"), this);
    browseMenu_->setObjectName(QStringLiteral("pmiBrowse"));
    browseMenu_->addMenu(offlineMenu_);
    browseMenu_->addMenu(onlineMenu_);
    browseMenu_->addSeparator();
    browseMenu_->addAction(NewAction("pmiErrorReport", "Error Report", &TFormScheduler::ErrorReport));

    // The same QAction objects fill every task menu, so enabling one item enables it in all of
    // them.
    menuOrder_ = {
        NewAction("pmiNew", "&New...", &TFormScheduler::New),
        NewAction("pmiEdit", "&Edit...", &TFormScheduler::Edit),
        NewAction("pmiDelete", "&Delete", &TFormScheduler::Delete),
        NewAction("pmiRun", "&Run", &TFormScheduler::Run),
        NewAction("pmiStop", "&Stop", &TFormScheduler::Stop),
        NewAction("pmiSchedule", "Schedu&le...", &TFormScheduler::Schedule),
        NewAction("pmiUnschedule", "&Unschedule", &TFormScheduler::Unschedule),
        copyMenu_->menuAction(),
        browseMenu_->menuAction(),
        NewAction("pmiExplore", "E&xplore", &TFormScheduler::Explore),
    };
    FillTaskMenu(popTask_);
}

void TFormScheduler::FillTaskMenu(QMenu* menu) const {
    menu->addActions(menuOrder_);
}

// ---- categories -----------------------------------------------------------------------------

void TFormScheduler::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The first show triggers FormShow; later shows do nothing.
    if (!shown_)
        FormShow();
}

void TFormScheduler::FormShow() {
    if (shown_)
        return;
    shown_ = true;
    // The wait cursor stays up while categories load and the list is shown, and is restored before
    // the commands are recomputed.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    FillCategories();
    {
        // The blocker keeps restoring the last category from calling CategoryChange.
        const QSignalBlocker block(cmbCategory_);
        cmbCategory_->setEditText(app_.LastCategory);
    }
    list_.FormShow();
    QApplication::restoreOverrideCursor();
    UpdateCommands();
}

void TFormScheduler::FillCategories() {
    cmbCategory_->SetItems(list_.FillCategories());
}

// Setting the same text again would not emit editTextChanged, so the category is reloaded
// directly.
void TFormScheduler::SetCategoryText(const QString& text) {
    if (cmbCategory_->currentText() == text)
        CategoryChange(text);
    else
        cmbCategory_->setEditText(text);
}

void TFormScheduler::CategoryChange(const QString& text) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    list_.SetCategory(text);
    QApplication::restoreOverrideCursor();
}

// ---- selection and commands -----------------------------------------------------------------

QList<TTKTask*> TFormScheduler::SelectedTasks() const {
    // The selection comes back in selection order; sorting by row makes commands act top to bottom
    // and makes SelectedTask the topmost row.
    QModelIndexList rows = lvTasks_->selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    QList<TTKTask*> tasks;
    for (const QModelIndex& index : rows)
        if (TTKTask* task = model_->taskAt(index))
            tasks.append(task);
    return tasks;
}

TTKTask* TFormScheduler::SelectedTask() const {
    const QList<TTKTask*> tasks = SelectedTasks();
    return tasks.isEmpty() ? nullptr : tasks.first();
}

void TFormScheduler::SelectTask(TTKTask* task) {
    const QModelIndex index = model_->indexOf(task);
    // A task that is not among the shown rows is not selected.
    if (!index.isValid())
        return;
    lvTasks_->selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    lvTasks_->scrollTo(index);
}

const TaskCommands& TFormScheduler::UpdateCommands() {
    // The allowed commands come from the list, for the topmost selected task and whether a task is
    // running.
    commands_ = list_.UpdateCommands(SelectedTask(), list_.TaskIsRunning());
    // Each item is found by object name and enabled as allowed, and a name that is not found is
    // skipped. The items for the two named browsers also need that browser's program to be found.
    const std::pair<const char*, bool> states[] = {
        {"pmiEdit", commands_.edit},
        {"pmiDelete", commands_.del},
        {"pmiRun", commands_.run},
        {"pmiStop", commands_.stop},
        {"pmiSchedule", commands_.schedule},
        {"pmiUnschedule", commands_.unschedule},
        {"pmiExplore", commands_.explore},
        {"pmiCopyStartPageURL", commands_.startPageURL},
        {"pmiCopyLocalStartPageURL", commands_.localStartPageURL},
        {"pmiErrorReport", commands_.browse},
        {"pmiOfflineBrowser", commands_.browse},
        {"pmiOnlineBrowser", commands_.browse},
        {"pmiOfflineInternetExplorer", commands_.browse && !BrowserProgram(BrowserPrograms::InternetExplorer).isEmpty()},
        {"pmiOnlineInternetExplorer", commands_.browse && !BrowserProgram(BrowserPrograms::InternetExplorer).isEmpty()},
        {"pmiOfflineNetscapeNavigator", commands_.browse && !BrowserProgram(BrowserPrograms::NetscapeNavigator).isEmpty()},
        {"pmiOnlineNetscapeNavigator", commands_.browse && !BrowserProgram(BrowserPrograms::NetscapeNavigator).isEmpty()},
    };
    for (const auto& [name, on] : states)
        if (QAction* action = findChild<QAction*>(QLatin1String(name)))
            action->setEnabled(on);
    // Submenus are enabled as a whole, apart from their items.
    copyMenu_->menuAction()->setEnabled(commands_.startPageURL);
    browseMenu_->menuAction()->setEnabled(commands_.browse);
    // The toolbar buttons follow the same states as their menu items.
    const std::pair<const char*, bool> buttons[] = {
        {"btnEdit", commands_.edit},       {"btnDelete", commands_.del},     {"btnRun", commands_.run},
        {"btnSchedule", commands_.schedule}, {"btnStop", commands_.stop}, {"btnExplore", commands_.explore},
        {"btnBrowse", commands_.browse},
    };
    for (const auto& [name, on] : buttons)
        if (QToolButton* button = toolBar_->findChild<QToolButton*>(QLatin1String(name)))
            button->setEnabled(on);
    emit commandsChanged(commands_);
    return commands_;
}

bool TFormScheduler::RunTask(TTKTask* task) {
    // The list may call back for a run dialog; rejecting it returns nullopt, which cancels that
    // run.
    return list_.RunTask(task, [this](const RunTaskSummary& summary) -> std::optional<RunTaskSummary::Choice> {
        TdlgRunTask dialog(summary, this);
        if (exec_(dialog) != QDialog::Accepted)
            return std::nullopt;
        return dialog.Choice();
    });
}

bool TFormScheduler::AddTask(TTKTask* task) {
    if (!list_.AddTask(task))
        return false;
    SelectTask(task);
    UpdateCommands();
    return true;
}

void TFormScheduler::Run() {
    // Each selected task runs in row order, and each may open its own run dialog.
    for (TTKTask* task : SelectedTasks())
        RunTask(task);
    UpdateCommands();
}

void TFormScheduler::Stop() {
    list_.Stop(SelectedTasks());
    UpdateCommands();
}

void TFormScheduler::Schedule() {
    TTKTask* task = SelectedTask();
    if (!task)
        return;
    TdlgSchedule dialog(app_.clock(), list_.display(), app_.messages(), this);
    // The schedule is applied only when the dialog is accepted; the commands are refreshed either
    // way.
    if (exec_(dialog) == QDialog::Accepted)
        list_.Schedule(task, dialog.model());
    UpdateCommands();
}

void TFormScheduler::Unschedule() {
    list_.Unschedule(SelectedTasks());
    UpdateCommands();
}

bool TFormScheduler::OpenEditor(TTKTask& task, const QString& caption, bool* replaced, bool* moved) {
    TdlgEditTask editor(app_, task, caption, list_.display(), this);
    // The editor opens its own dialogs through the same runner, and editorSetup_ can prepare the
    // editor before it runs.
    editor.setDialogRunner(exec_);
    if (editorSetup_)
        editorSetup_(editor);
    // The two flags are written only when the editor is accepted.
    if (exec_(editor) != QDialog::Accepted)
        return false;
    *replaced = editor.ReplacedExisting();
    *moved = editor.MovedCategory();
    return true;
}

void TFormScheduler::Edit() {
    TTKTask* task = SelectedTask();
    if (!task)
        return;
    bool replaced = false, moved = false;
    if (OpenEditor(*task, QString::fromLatin1(TdlgEditTask::kEditTask), &replaced, &moved)) {
        // A task that took another's name takes that task's place too.
        if (replaced)
            list_.AddTask(task);
        // The list switches to the task's category when the task moved or replaced another, so the
        // edited row is on show.
        if (moved || replaced)
            SetCategoryText(task->Category);
        SelectTask(task);
    }
    UpdateCommands();
}

// A task the list refuses is deleted here, and false is returned.
bool TFormScheduler::AddEdited(TTKTask* task, bool moved) {
    if (!list_.AddTask(task)) {
        delete task;
        return false;
    }
    // Listed under the category it was saved in.
    if (moved || task->Category != list_.Category())
        SetCategoryText(task->Category);
    SelectTask(task);
    UpdateCommands();
    return true;
}

bool TFormScheduler::CreateTask(TTKTask* task) {
    bool replaced = false, moved = false;
    // A cancelled new task is deleted.
    if (!OpenEditor(*task, QString::fromLatin1(TdlgEditTask::kCreateNewTask), &replaced, &moved)) {
        delete task;
        return false;
    }
    return AddEdited(task, moved);
}

bool TFormScheduler::EditNewTask(TTKTask& task) {
    bool replaced = false, moved = false;
    if (!OpenEditor(task, QString::fromLatin1(TdlgEditTask::kCreateNewTask), &replaced, &moved))
        return false;
    // The caller adds the task to the rows shown; once it has, its own category is shown.
    if (moved || replaced || task.Category != list_.Category()) {
        // The queued call runs after the caller has added the task. QPointer lets it skip
        // switching category if the task is gone by then.
        const QPointer<TTKTask> added(&task);
        QMetaObject::invokeMethod(
            this,
            [this, added] {
                if (added)
                    SetCategoryText(added->Category);
                SelectTask(added);
            },
            Qt::QueuedConnection);
    }
    return true;
}

// The task is loaded from the file and then offered in the editor; cancelling deletes it.
bool TFormScheduler::AddTaskFromFile(const QString& path) {
    auto* task = new TTKTask(app_);
    task->FilePath = path;
    task->Load();
    bool replaced = false, moved = false;
    if (!OpenEditor(*task, QString::fromLatin1(TdlgEditTask::kAddATask), &replaced, &moved)) {
        delete task;
        return false;
    }
    return AddEdited(task, moved);
}

void TFormScheduler::Delete() {
    list_.Delete(SelectedTasks());
    UpdateCommands();
}

void TFormScheduler::Explore() {
    if (TTKTask* task = SelectedTask())
        emit exploreRequested(task);
}

void TFormScheduler::New() {
    emit newTaskRequested();
}

void TFormScheduler::CopyStartURL() {
    if (TTKTask* task = SelectedTask())
        QApplication::clipboard()->setText(TaskList::CopyStartURL(*task));
}

void TFormScheduler::CopyLocalStartURL() {
    if (TTKTask* task = SelectedTask())
        QApplication::clipboard()->setText(TaskList::CopyLocalStartURL(*task));
}

void TFormScheduler::ErrorReport() {
    TTKTask* task = SelectedTask();
    if (!task)
        return;
    QString error;
    // The report is written to the temporary folder from the task's queue file; an empty path
    // means failure, with the reason in error.
    const QString report = WriteErrorReport(task->Queue.GetQueueFileName(), task->TaskName, task->StartPageTitle,
                                            app_.GetTempFolder(), &error);
    if (report.isEmpty()) {
        app_.messages().error(error);
        return;
    }
    // The report opens only when the application has a web launcher.
    if (app_.web())
        app_.web()->open(report);
}

void TFormScheduler::OpenWith(int browserKind, const QString& address) {
    const QString program = BrowserProgram(browserKind);
    // A missing program opens nothing, and the starter's result is not checked.
    if (!program.isEmpty())
        startProgram_(program, {address});
}

void TFormScheduler::Browse(BrowseVia via) {
    TTKTask* task = SelectedTask();
    if (!task)
        return;
    switch (via) {
    // Online, a named browser opens the task's URL, or, when ads are shown, a frameset file in the
    // temporary folder that wraps the URL; if that file cannot be written, the error is shown and
    // nothing opens.
    case BrowseVia::OnlineInternetExplorer:
    case BrowseVia::OnlineNetscapeNavigator: {
        QString address = QString::fromLatin1(task->URL);
        if (!app_.NoAds) {
            const QString frame = app_.GetTempFolder() + "Tarvik.htm";
            QString error;
            if (!WriteAdFrameset(task->URL, frame, &error)) {
                app_.messages().error(error);
                return;
            }
            address = frame;
        }
        OpenWith(via == BrowseVia::OnlineInternetExplorer ? BrowserPrograms::InternetExplorer
                                                           : BrowserPrograms::NetscapeNavigator,
                 address);
        return;
    }
    case BrowseVia::OnlineBrowser:
        // The integrated browser gets the URL by signal, with no checks.
        emit browseOnlineRequested(task->URL);
        return;
    default:
        break;
    }
    // The offline copy.
    const QString path = list_.OfflineStartPath(*task);
    if (!task->IntranetMode) {
        if (QFileInfo::exists(task->Destination)) {
            emit extractForBrowsingRequested(task);
        } else if (app_.messages().confirm(QString::fromLatin1(kNotRun))) {
            RunTask(task);
            UpdateCommands();
            return;
        }
    }
    switch (via) {
    case BrowseVia::OfflineBrowser:
        emit browseOfflineRequested(task, path);
        break;
    case BrowseVia::OfflineInternetExplorer:
        OpenWith(BrowserPrograms::InternetExplorer, path);
        break;
    case BrowseVia::OfflineNetscapeNavigator:
        OpenWith(BrowserPrograms::NetscapeNavigator, path);
        break;
    // The default route, used by double-click and the Browse button, opens the path with the
    // desktop's handler.
    default:
        if (app_.web())
            app_.web()->open(path);
        break;
    }
}

// ---- the mouse on the list ------------------------------------------------------------------

int TFormScheduler::IconAt(const QPoint& pos, TTKTask** task) const {
    const QModelIndex index = lvTasks_->indexAt(pos);
    *task = model_->taskAt(index);
    if (!*task || index.column() != 0)
        return -1;
    if (!delegate_->IconRect(*lvTasks_, index).contains(pos))
        return -1;
    return index.data(TaskListModel::StateIconRole).toInt();
}

void TFormScheduler::IconClick(TTKTask* task, int icon) {
    // Icons other than run and stop only refresh the commands.
    if (icon == TaskListRow::RunIcon)
        RunTask(task);
    else if (icon == TaskListRow::StopIcon)
        list_.Stop({task});
    UpdateCommands();
}

bool TFormScheduler::eventFilter(QObject* watched, QEvent* event) {
    if (watched != lvTasks_->viewport())
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        TTKTask* task = nullptr;
        // Only a left press is hit-tested. The press is not consumed, so the view still handles it
        // and selects the row.
        const int icon = mouse->button() == Qt::LeftButton ? IconAt(mouse->position().toPoint(), &task) : -1;
        if (icon >= 0) {
            // The press selects the row first; the command runs once the press is handled, so
            // that a dialog it opens does not interrupt the view's own handling of the press.
            QPointer<TTKTask> target(task);
            QMetaObject::invokeMethod(
                this,
                [this, target, icon] {
                    if (target && list_.RowOf(target) >= 0)
                        IconClick(target, icon);
                },
                Qt::QueuedConnection);
        }
    } else if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        TTKTask* task = nullptr;
        const int icon = IconAt(help->pos(), &task);
        // An icon's hint takes precedence over the row's task hint; empty space gets none.
        const QString hint = icon >= 0 ? TaskListRow::IconHint(icon)
                             : task    ? TaskList::TaskHint(*task)
                                       : QString();
        if (hint.isEmpty()) {
            QToolTip::hideText();
            lastHint_.clear();
        } else if (hint != lastHint_ || !QToolTip::isVisible()) {
            QToolTip::showText(help->globalPos(), hint, lvTasks_->viewport());
            lastHint_ = hint;
        }
        // Consumed so the view does not show its own tool tip as well.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
