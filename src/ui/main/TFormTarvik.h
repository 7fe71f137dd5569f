#pragma once

#include "ui/main/MainWindowHooks.h"
#include "ui/settings/DialogRunner.h"

#include <QMainWindow>
#include <QStringList>

#include <memory>

class AddressCommands;
class EngineContext;
class MainDrops;
class MainMenuCommands;
class MainMenus;
class MainPanes;
class MainSkin;
class MainToolBar;
class QComboBox;
class QSystemTrayIcon;
class RecentArchivesMenu;
class TApplicata;
class TFormScheduler;
class TFormStatus;
class TarvikEngine;
class TaskList;
class TMRUFileList;
class TTKApp;

// The main window: the address bar and tool bar, the archive pane on the left, the views on the
// right, the status panel below, the menus, and the commands that make tasks from addresses.
// The views of other rooms are hosted with SetView, SetStatusWindow and SetZipPages; until then
// each page shows its caption.
class TFormTarvik : public QMainWindow {
    Q_OBJECT
public:
    enum class View { Properties, Browse, Tasks, Sockets, Explore, Home };
    static constexpr const char* kInvalidURL = "Invalid URL.";
    static constexpr const char* kStillRunning =
        "A Tarvik Task is still running.  \nDo you want to abort this task and exit?";

    explicit TFormTarvik(EngineContext& engine, QWidget* parent = nullptr);
    ~TFormTarvik() override;

    // -- hosting --
    // Puts `widget` into the view's page in place of its placeholder (the window takes it).
    void SetView(View view, QWidget* widget);
    QWidget* ViewWidget(View view) const;
    void SetStatusWindow(QWidget* widget);
    // The "Zips" and "Pages" tabs of the left pane.
    void SetZipPages(QWidget* zips, QWidget* pages);
    MainWindowHooks& Hooks() { return hooks_; }
    MainMenus& Menus() { return *menus_; }
    TarvikEngine& Engine() { return *engine_; }
    TaskList& Tasks() { return *tasks_; }
    TTKApp& App() const { return app_; }
    TFormStatus* StatusWindow() const { return status_; }
    TFormScheduler* Scheduler() const { return scheduler_; }
    MainToolBar& ToolBar() { return *toolBar_; }
    MainPanes& Panes() { return *panes_; }
    QSystemTrayIcon* Tray() const { return tray_; }
    const DialogRunner& Dialogs() const { return exec_; }

    // -- views --
    void ShowView(View view);
    View CurrentView() const;
    static QString ViewCaption(View view);

    // -- start-up --
    // The program's command-line arguments, acted on when the window is first shown.
    void SetCommandLine(const QStringList& arguments) { arguments_ = arguments; }
    // The single-copy guard; its hand-overs reach HandleArgument.
    void SetApplicata(TApplicata* applicata);
    // A command-line argument, the program's own or handed over by a second start: an http
    // address, a ".tkt" task file or a ".zip" archive.
    void HandleArgument(const QString& argument);
    // An argument handed over by a second start: a ".tkt" task file or a ".zip" archive.
    void Param(const QString& parameter);

    // -- commands --
    // Makes a task from an address; false when nothing was made.
    bool QuickTarvik(const QString& address, const QString& profile, bool mapOnly, bool intranet);
    void Go();
    void AddressEntered();
    void NewDownloadTask();
    void Map();
    void NewIntranetWebsite();
    void PasteURL();
    // An address dropped on the window: the Auto dialog asks for the profile.
    void DropAddress(const QString& address);
    // Files or addresses dropped on the window; `rightButton` offers the drop menu instead.
    void DropItems(const QStringList& items, bool rightButton);
    QString DroppedAddress() const;
    void SetSaveMode(int mode);
    void OpenRecentArchive(const QString& path);
    void AddRecentArchive(const QString& path);
    void RemoveRecentArchive(const QString& path);
    // The File and Zip menus' archive items follow the archive selection and the focus.
    void UpdateArchiveItems();
    void OpenDatedArchive();
    // The names of the profiles folder's profiles, with "Custom" first.
    QStringList ProfileChoices() const;
    void FillProfiles();
    void ApplySkin();
    void ShowHelpContents();
    void ShowAbout();
    // Writes the Panoview pages of an archive's pages into the temporary folder and opens them
    // in the default browser.
    void ShowPanoview(const QList<QPair<QByteArray, QByteArray>>& addressesAndTitles);
    // The skin dialog: a click applies a skin at once, Cancel restores the one before.
    void SelectSkin();
    // How dialogs are shown (tests answer them without a nested event loop).
    void SetDialogRunner(DialogRunner exec) { exec_ = std::move(exec); }
    // The Home view's page shipped with the program, shown until a browser hosts the home page.
    QString LocalHomePage() const;
    // Un-minimises, shows and activates the window.
    void BringToFront();
    void OpenInBrowser(const QByteArray& address);

    TMRUFileList& RecentURLs() { return *mruURLs_; }
    TMRUFileList& RecentFiles() { return *mruFiles_; }
    // Reads both recent lists again from their stored values (the Options dialog empties them)
    // and rebuilds what shows them: the address box's list and the "&Reopen" sub-menu.
    void ReloadRecentLists();
    QComboBox* AddressBox() const;
    QComboBox* ProfileBox() const;

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void HostWindows();
    void FormShow();
    void FirstActivate();
    void RemoveTemporaryFiles();
    // The view shown on the right changed: its label, the left pane and the tool bar follow.
    void PageControlChange(int view);

    EngineContext& context_;
    TTKApp& app_;
    std::unique_ptr<TarvikEngine> engine_;
    std::unique_ptr<TaskList> tasks_;
    std::unique_ptr<MainMenus> menus_;
    std::unique_ptr<TMRUFileList> mruURLs_;
    std::unique_ptr<TMRUFileList> mruFiles_;
    std::unique_ptr<MainToolBar> toolBar_;
    std::unique_ptr<MainPanes> panes_;
    std::unique_ptr<AddressCommands> address_;
    std::unique_ptr<MainDrops> drops_;
    std::unique_ptr<MainSkin> skin_;
    std::unique_ptr<MainMenuCommands> menuCommands_;
    std::unique_ptr<RecentArchivesMenu> recentArchives_;
    MainWindowHooks hooks_;
    DialogRunner exec_ = ModalDialogRunner();
    TApplicata* applicata_ = nullptr;
    QStringList arguments_;
    bool shown_ = false;
    bool activated_ = false;
    bool closing_ = false;

    QSystemTrayIcon* tray_ = nullptr;
    TFormStatus* status_ = nullptr;
    TFormScheduler* scheduler_ = nullptr;
};
