/*
 * Wires the main window's tool bar, menus and pop-up items to the window's own methods and to the
 * hooks other parts install, and keeps the items' enabling in step with those hooks. Connect runs
 * the tool bar wiring first and ends by setting the Special captions and the archive enabling.
 * Because hooks may be set later, the File, View, Zip and Task menus and the main pop-up recheck
 * the enabling each time they open, and the downloads menus are refilled from the folder each
 * time. ForwardTaskMenu ties the Task menu to a task list's own actions.
 */
#include "ui/main/MainMenuCommands.h"

#include "engine/documents/TTKApp.h"
#include "platform/Endpoints.h"
#include "ui/main/DownloadsFolderMenu.h"
#include "ui/main/MainMenus.h"
#include "ui/main/MainPanes.h"
#include "ui/main/MainToolBar.h"
#include "ui/main/TFormTarvik.h"
#include "ui/main/TMRUFileList.h"
#include "ui/tasks/TFormScheduler.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDate>
#include <QDesktopServices>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QUrl>

void MainMenuCommands::ConnectToolBar() {
    TFormTarvik* w = &window_;
    MainToolBar& bar = window_.ToolBar();
    MainMenus& menus = window_.Menus();
    QObject::connect(bar.btnNewZip, &QToolButton::clicked, w, [w] { w->NewDownloadTask(); });
    // The Open button fires the menu item, so both share one handler, and UpdateArchiveItems
    // enables them together.
    QObject::connect(bar.btnOpen, &QToolButton::clicked, w, [&menus] { menus.Item("miOpen")->trigger(); });
    QObject::connect(bar.btnDownloads, &QToolButton::clicked, w,
                     [w] { QDesktopServices::openUrl(QUrl::fromLocalFile(w->App().GetDownloadsFolder())); });
    // Refilled on every opening, so the list follows the folder's contents at that moment.
    QObject::connect(menus.popDownloads, &QMenu::aboutToShow, w,
                     [this, &menus] { FillDownloadsMenu(menus.popDownloads); });
    QObject::connect(bar.btnTarvikMode, &QToolButton::clicked, w, [w] { w->SetSaveMode(0); });
    QObject::connect(bar.btnIntranetMode, &QToolButton::clicked, w, [w] { w->SetSaveMode(1); });
    QObject::connect(bar.btnHelp, &QToolButton::clicked, w, &TFormTarvik::ShowHelpContents);
    QObject::connect(bar.btnGO, &QToolButton::clicked, w, &TFormTarvik::Go);
    QObject::connect(bar.cmbURL->lineEdit(), &QLineEdit::returnPressed, w, &TFormTarvik::AddressEntered);
}

void MainMenuCommands::Connect() {
    ConnectToolBar();
    TFormTarvik* w = &window_;
    MainMenus& m = window_.Menus();
    MainWindowHooks& hooks = window_.Hooks();
    TTKApp& app = window_.App();
    // Connects a named item's triggered signal with the window as context, so the connection ends
    // with the window.
    auto on = [w, &m](const char* name, auto slot) {
        QObject::connect(m.Item(name), &QAction::triggered, w, slot);
    };

    // Several menus offer the same command; each of these items starts a new download task.
    for (const char* name :
         {"miNewTarvik", "miZipNewTarvik", "miTaskNew", "pmiNewDownloadTask", "pmiGoNewDownloadTask"})
        on(name, [w] { w->NewDownloadTask(); });
    on("pmiNewIntranet", [w] { w->NewIntranetWebsite(); });
    on("pmiGO", [w] { w->Go(); });
    on("pmiGoMap", [w] { w->Map(); });
    on("miSpecialDated", [this] { OpenDatedArchive(); });
    on("pmiSpecialDated", [this] { OpenDatedArchive(); });
    on("miExit", [w] { w->close(); });
    on("pmiExit", [w] { w->close(); });
    on("miPasteURL", [w] { w->PasteURL(); });
    on("pmiPasteURL", [w] { w->PasteURL(); });
    on("pmiRestore", [w] { w->BringToFront(); });
    QAction* addToZip = m.Item("pmiAddToCurrentZip");
    QToolButton* addToZipButton = w->ToolBar().btnAddToSelectedZip;
    // Two-way link between the pop-up item's check and the button's; setChecked with an unchanged
    // state emits nothing, so the pair does not loop.
    QObject::connect(addToZip, &QAction::toggled, addToZipButton, &QToolButton::setChecked);
    QObject::connect(addToZipButton, &QToolButton::toggled, addToZip, &QAction::setChecked);
    on("miContents", [w] { w->ShowHelpContents(); });
    on("miAbout", [w] { w->ShowAbout(); });
    on("miSelectSkin", [w] { w->SelectSkin(); });
    on("miOnlineHelp", [w] { w->OpenInBrowser(EndpointURL(Endpoint::OnlineHelp)); });
    on("miNews", [w] { w->OpenInBrowser(EndpointURL(Endpoint::News)); });
    on("miTour", [w] { w->OpenInBrowser(EndpointURL(Endpoint::Tour)); });
    on("miMakerHome", [w] { w->OpenInBrowser(EndpointURL(Endpoint::MakerHome)); });
    on("miReleaseNotes", [&hooks, &app] {
        // The release notes page is the data folder's path with the file name appended directly.
        if (hooks.browse)
            hooks.browse(app.folders().data + "Release_Notes.htm");
    });
    on("miSplitHorizontally", [w] { w->Panes().SetVertical(false); });
    on("miSplitVertically", [w] { w->Panes().SetVertical(true); });
    on("miPreferences", [w, &hooks, &app] {
        // Only an accepted dialog, with showOptions returning true, reapplies the history limits
        // and the save mode.
        if (hooks.showOptions && hooks.showOptions()) {
            w->RecentURLs().SetMaximum(app.MaxURLHistory);
            w->RecentFiles().SetMaximum(app.MaxFileHistory);
            w->ReloadRecentLists();
            w->SetSaveMode(app.GetSaveMode());
        }
    });
    // The pop-up item reuses the menu item's handler.
    on("pmiOptions", [&m] { m.Item("miPreferences")->trigger(); });
    on("miProfilesEditor", [&hooks] {
        if (hooks.showProfileEditor)
            hooks.showProfileEditor();
    });
    for (const char* name : {"miOpen", "miZipOpen"})
        on(name, [&hooks] {
            // The archive view's open dialog; without it nothing opens.
            if (hooks.openZip)
                hooks.openZip(QString());
        });
    // Un-minimises and raises the window before the wizard, which starts on the last dropped
    // address with no profile chosen.
    on("pmiWizard", [w] {
        w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
        w->raise();
        w->QuickTarvik(w->DroppedAddress(), QString(), false, w->ToolBar().btnIntranetMode->isChecked());
    });

    QObject::connect(m.Menu("mnuEdit"), &QMenu::aboutToShow, w, [this] { UpdateEditMenu(); });
    // Opening a menu also brings the commands of windows hosted since up to date.
    for (QMenu* menu : {m.Menu("mnuFile"), m.Menu("mnuView"), m.Menu("mnuZip"), m.Menu("mnuTask"), m.popMain})
        QObject::connect(menu, &QMenu::aboutToShow, w, [this] { UpdateArchiveItems(); });
    QObject::connect(m.Menu("miDownloadsFolder"), &QMenu::aboutToShow, w,
                     [this, &m] { FillDownloadsMenu(m.Menu("miDownloadsFolder")); });
    QObject::connect(m.Menu("miSpecial"), &QMenu::aboutToShow, w, [this] { SetSpecialCaptions(); });
    QObject::connect(m.Menu("pmiSpecial"), &QMenu::aboutToShow, w, [this] { SetSpecialCaptions(); });
    // The Edit menu's first four act on the focused edit box.
    auto editAction = [](auto act) {
        // An editable combo box stands for its line edit; any other focus leaves the command doing
        // nothing.
        QWidget* focus = QApplication::focusWidget();
        if (auto* combo = qobject_cast<QComboBox*>(focus); combo && combo->lineEdit())
            focus = combo->lineEdit();
        if (auto* edit = qobject_cast<QLineEdit*>(focus))
            (edit->*act)();
    };
    // Each passes a QLineEdit member function, called on the focused edit.
    on("miUndo", [editAction] { editAction(&QLineEdit::undo); });
    on("miCut", [editAction] { editAction(&QLineEdit::cut); });
    on("miCopy", [editAction] { editAction(&QLineEdit::copy); });
    on("miPaste", [editAction] { editAction(&QLineEdit::paste); });
    // Set here once; each opening of a Special menu renews them.
    SetSpecialCaptions();
    UpdateArchiveItems();
}

void MainMenuCommands::ForwardTaskMenu(TFormScheduler& scheduler) {
    // The Task menu keeps its own shape (separators, shortcuts); each item runs the task list's
    // command of the same role and follows its enabling.
    const struct {
        const char* item;
        const char* command;
    } pairs[] = {{"miTaskEdit", "pmiEdit"},
                 {"miTaskDelete", "pmiDelete"},
                 {"miTaskRun", "pmiRun"},
                 {"miTaskStop", "pmiStop"},
                 {"miTaskSchedule", "pmiSchedule"},
                 {"miTaskUnschedule", "pmiUnschedule"},
                 {"miTaskCopy", "pmiCopy"},
                 {"miTaskCopyURL", "pmiCopyStartPageURL"},
                 {"miTaskCopyLocalURL", "pmiCopyLocalStartPageURL"},
                 {"miTaskBrowse", "pmiBrowse"},
                 {"miTaskOffline", "pmiOffline"},
                 {"miTaskOnline", "pmiBrowseInternet"},
                 {"miOfflineIE", "pmiOfflineInternetExplorer"},
                 {"miOfflineNetscape", "pmiOfflineNetscapeNavigator"},
                 {"miOfflineIntegrated", "pmiOfflineBrowser"},
                 {"miOnlineIE", "pmiOnlineInternetExplorer"},
                 {"miOnlineNetscape", "pmiOnlineNetscapeNavigator"},
                 {"miOnlineIntegrated", "pmiOnlineBrowser"},
                 {"miTaskExplore", "pmiExplore"}};
    // Each task list command is looked up by object name, first as an action, then as a sub-menu
    // whose menu action stands for it; a name found as neither leaves its item untouched.
    for (const auto& p : pairs) {
        QAction* item = window_.Menus().Item(p.item);
        QAction* command = scheduler.findChild<QAction*>(p.command);
        if (!command)
            if (auto* menu = scheduler.findChild<QMenu*>(p.command))
                command = menu->menuAction();
        if (!command)
            continue;
        // The enabling is copied now and again on every change of the command.
        item->setEnabled(command->isEnabled());
        QObject::connect(command, &QAction::changed, item,
                         [item, command] { item->setEnabled(command->isEnabled()); });
        // An item with a sub-menu forwards no trigger; only its enabling follows the command.
        if (!item->menu())
            QObject::connect(item, &QAction::triggered, command, [command] { command->trigger(); });
    }
}

void MainMenuCommands::UpdateEditMenu() {
    MainMenus& m = window_.Menus();
    // All four start disabled, so they stay that way when no edit box has focus.
    for (const char* n : {"miUndo", "miCut", "miCopy", "miPaste"})
        m.Item(n)->setEnabled(false);
    QWidget* focus = QApplication::focusWidget();
    if (auto* combo = qobject_cast<QComboBox*>(focus); combo && combo->lineEdit())
        focus = combo->lineEdit();
    if (auto* edit = qobject_cast<QLineEdit*>(focus)) {
        m.Item("miCut")->setEnabled(edit->hasSelectedText());
        m.Item("miCopy")->setEnabled(edit->hasSelectedText());
        m.Item("miUndo")->setEnabled(edit->isUndoAvailable());
        // Paste needs text on the clipboard, whatever the edit's own state.
        m.Item("miPaste")->setEnabled(!QApplication::clipboard()->text().isEmpty());
    }
}

void MainMenuCommands::UpdateArchiveItems() {
    const MainWindowHooks& hooks = window_.Hooks();
    MainMenus& m = window_.Menus();
    // Both hooks must be set and both must report an archive: a selected archive while
    // archiveFocused returns false still leaves every archive item disabled.
    const bool selected = hooks.selectedArchive && !hooks.selectedArchive().isEmpty() &&
                          hooks.archiveFocused && hooks.archiveFocused();
    for (QAction* a : m.ArchiveItems())
        a->setEnabled(selected);
    // Commands whose windows are not hosted yet stay disabled.
    m.Item("miOpen")->setEnabled(bool(hooks.openZip));
    m.Item("miZipOpen")->setEnabled(bool(hooks.openZip));
    window_.ToolBar().btnOpen->setEnabled(bool(hooks.openZip));
    for (const char* n : {"miNewFileZip", "miZipNewFileZip", "pmiNewFileZip"})
        m.Item(n)->setEnabled(bool(hooks.fileZipWizard));
    m.Item("miPreferences")->setEnabled(bool(hooks.showOptions));
    m.Item("pmiOptions")->setEnabled(bool(hooks.showOptions));
    m.Item("miProfilesEditor")->setEnabled(bool(hooks.showProfileEditor));
    // The dated archive opens through the same hook, so its items follow Open.
    m.Item("miSpecialDated")->setEnabled(bool(hooks.openZip));
    m.Item("pmiSpecialDated")->setEnabled(bool(hooks.openZip));
}

void MainMenuCommands::FillDownloadsMenu(QMenu* menu) {
    TTKApp& app = window_.App();
    MainWindowHooks& hooks = window_.Hooks();
    // Items open through openZip and do nothing while it is unset; "More..." opens the folder with
    // the desktop's handler for local files.
    DownloadsFolderMenu::Fill(
        menu, app.GetDownloadsFolder(),
        [&hooks](const QString& path) {
            if (hooks.openZip)
                hooks.openZip(path);
        },
        [&app] { QDesktopServices::openUrl(QUrl::fromLocalFile(app.GetDownloadsFolder())); });
}

void MainMenuCommands::SetSpecialCaptions() {
    // Renewed on each opening, so the caption follows the date while the program runs.
    const QString caption =
        DownloadsFolderMenu::SpecialCaption(DownloadsFolderMenu::ShortDate(QDate::currentDate()));
    window_.Menus().Item("miSpecialDated")->setText(caption);
    window_.Menus().Item("pmiSpecialDated")->setText(caption);
}

void MainMenuCommands::OpenDatedArchive() {
    // Today's archive path in the downloads folder; what happens when the file does not exist yet
    // is left to the openZip hook.
    const QString path = DownloadsFolderMenu::DatedArchivePath(
        window_.App().GetDownloadsFolder(), DownloadsFolderMenu::ShortDate(QDate::currentDate()));
    if (window_.Hooks().openZip)
        window_.Hooks().openZip(path);
    // Checked even when no hook opened the archive; through the two-way link set up in Connect,
    // this also checks the pop-up's add-to-current-zip item.
    window_.ToolBar().btnAddToSelectedZip->setChecked(true);
}
