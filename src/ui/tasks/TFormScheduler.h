#pragma once

#include "schedule/TaskCommands.h"
#include "ui/settings/DialogRunner.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>

class QAction;
class QMenu;
class QToolBar;
class QToolButton;
class QTreeView;
class TCategoryBox;
class TTKApp;
class TTKTask;
class TaskList;
class TaskListModel;
class TaskRowDelegate;
class TdlgEditTask;

// The task list on the main window's "Tasks" page: the category box, the tool bar and the list
// of tasks (`lvTasks`) with the task commands. It shows the task list engine object it is given
// and changes tasks only through it; the main window owns that object and run control, hosts this
// widget, and puts `popupMenu()`'s commands (or FillTaskMenu's) into its Task menu.
//
// What needs the main window's other pages (the Explore page, the built-in browser, the open
// archives, the new-task command) is asked for by signals.
class TFormScheduler : public QWidget {
    Q_OBJECT
public:
    // Where Browse shows a task's pages: the default browser (the "Browse" button, a double
    // click), or one of the menu's items.
    enum class BrowseVia {
        Default,
        OfflineInternetExplorer,
        OfflineNetscapeNavigator,
        OfflineBrowser,
        OnlineInternetExplorer,
        OnlineNetscapeNavigator,
        OnlineBrowser,
    };
    Q_ENUM(BrowseVia)

    // Starts an external program with arguments; false when it could not be started.
    using ProgramStarter = std::function<bool(const QString& program, const QStringList& arguments)>;
    // The two browsers of the Browse menus, by kind; an empty path disables the item.
    using BrowserFinder = std::function<QString(int kind)>;

    TFormScheduler(TTKApp& app, TaskList& list, QWidget* parent = nullptr);
    ~TFormScheduler() override;

    void setDialogRunner(DialogRunner exec) { exec_ = std::move(exec); }
    void setProgramStarter(ProgramStarter starter) { startProgram_ = std::move(starter); }
    void setBrowserFinder(BrowserFinder finder);
    // Prepares each task editor the window opens (recent addresses, file dialogs).
    void setEditorSetup(std::function<void(TdlgEditTask&)> setup) { editorSetup_ = std::move(setup); }

    TaskList& list() const { return list_; }
    TaskListModel& model() const { return *model_; }
    QTreeView* view() const { return lvTasks_; }
    // The task pop-up menu `popTask`; the main window may show it in its own place.
    QMenu* popupMenu() const { return popTask_; }
    // Puts the task commands into a menu in the pop-up's order (the main window's "&Task" menu).
    // The items are this window's own actions, so they follow UpdateCommands.
    void FillTaskMenu(QMenu* menu) const;

    // Loads the active tasks and lists the last category; run once, when first shown.
    void FormShow();
    // The category box's items: "Active Tasks" and the task folders.
    void FillCategories();
    // Sets the category box's text, which shows that category.
    void SetCategoryText(const QString& text);

    QList<TTKTask*> SelectedTasks() const;
    // The first selected task in list order, or null.
    TTKTask* SelectedTask() const;
    void SelectTask(TTKTask* task);

    // Enables the commands by the first selected task and announces them.
    const TaskCommands& UpdateCommands();
    const TaskCommands& Commands() const { return commands_; }

    // A task that ran before asks the run-task dialog how to run it again. False on Cancel.
    bool RunTask(TTKTask* task);
    // Takes a new task over, saves it, lists and selects it.
    bool AddTask(TTKTask* task);
    // Opens the task editor on a new task ("Create New Task"); on OK the task is added, on
    // Cancel it is freed. True on OK.
    bool CreateTask(TTKTask* task);
    // Opens the task editor on a new task that the caller adds on OK ("Create New Task"). A
    // task put in another category than the one shown is shown in its category afterwards.
    bool EditNewTask(TTKTask& task);
    // Reads a task file and opens the task editor on it ("Add a Task"); on OK the task is added.
    bool AddTaskFromFile(const QString& path);

public slots:
    void Run();
    void Stop();
    void Schedule();
    void Unschedule();
    void Edit();
    void Delete();
    void Explore();
    void Browse(BrowseVia via = BrowseVia::Default);
    void New();
    void CopyStartURL();
    void CopyLocalStartURL();
    void ErrorReport();

signals:
    void commandsChanged(const TaskCommands& commands);
    void newTaskRequested();
    // Make the task the current task and show the Explore page.
    void exploreRequested(TTKTask* task);
    // A zip task is about to be browsed offline: open (or select) its archive and extract its
    // files for browsing.
    void extractForBrowsingRequested(TTKTask* task);
    // Show the Browse page with the saved start page (`localPath`) of the task; a Personal
    // Intranet task's start page is selected in the intranet tree.
    void browseOfflineRequested(TTKTask* task, const QString& localPath);
    // Show the Browse page with this address on the Internet.
    void browseOnlineRequested(const QByteArray& url);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildToolBar();
    void BuildActions();
    QAction* NewAction(const char* name, const QString& text, void (TFormScheduler::*slot)());
    void CategoryChange(const QString& text);
    void IconClick(TTKTask* task, int icon);
    int IconAt(const QPoint& viewportPos, TTKTask** task) const;
    void OpenWith(int browserKind, const QString& address);
    QString BrowserProgram(int kind) const;
    // Opens the editor; the accepted editor's "replaced" and "moved" answers, or nullopt.
    bool OpenEditor(TTKTask& task, const QString& caption, bool* replaced, bool* moved);
    bool AddEdited(TTKTask* task, bool moved);

    TTKApp& app_;
    TaskList& list_;
    TaskListModel* model_;
    TCategoryBox* cmbCategory_;
    QToolBar* toolBar_;
    QTreeView* lvTasks_;
    TaskRowDelegate* delegate_;
    QMenu* popTask_;
    QMenu* copyMenu_ = nullptr;
    QMenu* browseMenu_ = nullptr;
    QMenu* offlineMenu_ = nullptr;
    QMenu* onlineMenu_ = nullptr;
    QList<QAction*> menuOrder_;

    DialogRunner exec_ = ModalDialogRunner();
    ProgramStarter startProgram_;
    BrowserFinder findBrowser_;
    std::function<void(TdlgEditTask&)> editorSetup_;
    TaskCommands commands_;
    bool shown_ = false;
    QString lastHint_;
};
