/*
 * Builds the main window's menu bar and five pop-up menus in the constructor, and records each
 * item under its object name so the window can find it later by name through Item and Menu.
 * AddMenu, AddSubMenu and Add set the object name and register the result in items_. Menu-bar
 * menus and sub-menus also go into menus_. TaskItems and ArchiveItems resolve fixed name lists
 * through Item, so they work only after the constructor has registered those names.
 */
#include "ui/main/MainMenus.h"

#include <QActionGroup>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

// Order matters here: Item("miSplitVertically") and TaskItems() look items up in items_, so each
// must come after the Add calls that register the names it uses.
MainMenus::MainMenus(QMainWindow& window) : window_(window) {
    QMenuBar* bar = window.menuBar();

    QMenu* file = AddMenu(bar, "mnuFile", "&File");
    QMenu* fileNew = AddSubMenu(file, "miNew", "&New");
    // A plain Qt::Key converts to a one-key QKeySequence, so F6 alone triggers the item.
    Add(fileNew, "miNewFileZip", "&File Zip...", Qt::Key_F6);
    Add(fileNew, "miNewTarvik", "&Download Task...", Qt::Key_F7);
    QMenu* special = AddSubMenu(fileNew, "miSpecial", "&Special");
    Add(special, "miSpecialDated", "New - My Tarvik's for");
    Add(file, "miOpen", "&Open...")->setStatusTip("Open a zip file");
    Add(file, "miClose", "&Close")->setStatusTip("Close the current zip file");
    file->addSeparator();
    // The item is hidden but still registered, so Item("miSend") still finds it.
    Add(file, "miSend", "Send...")->setVisible(false);
    file->addSeparator();
    Add(file, "miExit", "E&xit", QKeySequence(Qt::ALT | Qt::Key_F4));

    // The first four act on the focused control, which knows these keys itself: the captions
    // show them.
    QMenu* edit = AddMenu(bar, "mnuEdit", "&Edit");
    // No keys are passed, so Add sets no shortcut and the keys reach the focused control; the
    // spaces line up the key text in the caption.
    Add(edit, "miUndo", "&Undo        Ctrl+Z");
    edit->addSeparator();
    Add(edit, "miCut", "Cu&t            Ctrl+X");
    Add(edit, "miCopy", "&Copy         Ctrl+C");
    Add(edit, "miPaste", "&Paste        Ctrl+V");
    Add(edit, "miPasteURL", "Paste URL...", QKeySequence(Qt::CTRL | Qt::Key_B));

    QMenu* view = AddMenu(bar, "mnuView", "&View");
    QMenu* zipPane = AddSubMenu(view, "miZipPane", "&Zip Pane");
    // A QActionGroup is exclusive by default, so checking one split item unchecks the other; the
    // window owns the group.
    auto* orientation = new QActionGroup(&window);
    for (const char* name : {"miSplitHorizontally", "miSplitVertically"}) {
        // Both items share one loop, and the caption is chosen by comparing the name.
        QAction* a = Add(zipPane, name, QString(name) == "miSplitHorizontally" ? "Split &Horizontally" : "Split &Vertically");
        a->setCheckable(true);
        orientation->addAction(a);
    }
    // Vertical is the starting choice; this works only after the loop above has registered the
    // item.
    Item("miSplitVertically")->setChecked(true);
    // The sub-menu is left empty here; its registration in menus_ lets Menu("miDownloadsFolder")
    // reach it.
    AddSubMenu(view, "miDownloadsFolder", "&Downloads Folder");
    view->addSeparator();
    Add(view, "miProfilesEditor", "Profiles Editor...");
    view->addSeparator();
    QMenu* options = AddSubMenu(view, "miOptions", "&Options");
    Add(options, "miPreferences", "&Preferences...");
    Add(options, "miSelectSkin", "&Select Skin...", QKeySequence(Qt::CTRL | Qt::Key_K));

    // Zip and Task share Ctrl+N (both make a task with the editor) and Ctrl+R: the keys belong
    // to the Task menu; the Zip items show them.
    QMenu* zip = AddMenu(bar, "mnuZip", "&Zip");
    QMenu* zipNew = AddSubMenu(zip, "miZipNew", "&New");
    Add(zipNew, "miZipNewFileZip", "&File Zip...", QKeySequence(Qt::CTRL | Qt::Key_F));
    // The tab puts Ctrl+N in the key column without setting a shortcut. Only miTaskNew owns the
    // key, so Qt sees no ambiguous shortcut, which would stop both items from firing.
    Add(zipNew, "miZipNewTarvik", "&Tarvik...\tCtrl+N");
    Add(zip, "miZipOpen", "&Open...", QKeySequence(Qt::CTRL | Qt::Key_O));
    Add(zip, "miZipClose", "&Close");
    zip->addSeparator();
    Add(zip, "miZipAdd", "&Add...", QKeySequence(Qt::CTRL | Qt::Key_A));
    Add(zip, "miZipDelete", "&Delete", Qt::Key_Delete);
    Add(zip, "miZipUnzip", "&Unzip...", QKeySequence(Qt::CTRL | Qt::Key_U));
    zip->addSeparator();
    // As with Ctrl+N, the key text is only shown; miTaskRun owns Ctrl+R.
    Add(zip, "miZipRename", "Rena&me\tCtrl+R");
    zip->addSeparator();
    Add(zip, "miZipSend", "Send...");
    QMenu* zipBrowse = AddSubMenu(zip, "miZipBrowse", "&Browse");
    Add(zipBrowse, "miZipBrowseIE", "&Internet Explorer...");
    Add(zipBrowse, "miZipBrowseNetscape", "Netscape Navigator...");
    zipBrowse->addSeparator();
    Add(zipBrowse, "miZipBrowseNotepad", "Notepad");

    QMenu* task = AddMenu(bar, "mnuTask", "&Task");
    Add(task, "miTaskNew", "&New...", QKeySequence(Qt::CTRL | Qt::Key_N));
    Add(task, "miTaskEdit", "&Edit...", QKeySequence(Qt::CTRL | Qt::Key_E));
    Add(task, "miTaskDelete", "&Delete");
    task->addSeparator();
    Add(task, "miTaskRun", "&Run", QKeySequence(Qt::CTRL | Qt::Key_R));
    Add(task, "miTaskStop", "&Stop", QKeySequence(Qt::CTRL | Qt::Key_S));
    task->addSeparator();
    Add(task, "miTaskSchedule", "Schedu&le...");
    Add(task, "miTaskUnschedule", "&Unschedule");
    task->addSeparator();
    QMenu* copy = AddSubMenu(task, "miTaskCopy", "&Copy");
    Add(copy, "miTaskCopyURL", "Start Page URL");
    Add(copy, "miTaskCopyLocalURL", "Start Page URL (local)");
    task->addSeparator();
    QMenu* browse = AddSubMenu(task, "miTaskBrowse", "&Browse");
    QMenu* offline = AddSubMenu(browse, "miTaskOffline", "&Offline");
    Add(offline, "miOfflineIE", "&Internet Explorer...");
    Add(offline, "miOfflineNetscape", "&Netscape Navigator...");
    offline->addSeparator();
    Add(offline, "miOfflineIntegrated", "Integrated &Browser");
    QMenu* online = AddSubMenu(browse, "miTaskOnline", "On &Internet");
    Add(online, "miOnlineIE", "&Internet Explorer...");
    Add(online, "miOnlineNetscape", "&Netscape Navigator...");
    online->addSeparator();
    Add(online, "miOnlineIntegrated", "Integrated &Browser");
    Add(task, "miTaskExplore", "E&xplore");

    QMenu* help = AddMenu(bar, "mnuHelp", "&Help");
    Add(help, "miContents", "&Contents...", Qt::Key_F1);
    Add(help, "miOnlineHelp", "Online Help...");
    Add(help, "miReleaseNotes", "Release &Notes")->setVisible(false);
    help->addSeparator();
    Add(help, "miAbout", "&About...");
    Add(help, "miNews", "What's &New...");
    Add(help, "miTour", "Product &Tour...");
    Add(help, "miMakerHome", "The Maker's &Home Page...");

    // The pop-ups are parented to the window, which deletes them. They are not on the menu bar and
    // only get an object name, so they are reached through these fields, not through Menu().
    popGO = new QMenu(&window);
    popGO->setObjectName("popGO");
    Add(popGO, "pmiGO", "GO");
    Add(popGO, "pmiGoNewDownloadTask", "New Download Task...");
    Add(popGO, "pmiGoMap", "Map");

    popNew = new QMenu(&window);
    popNew->setObjectName("popNew");
    Add(popNew, "pmiNewFileZip", "New &File Zip...");
    Add(popNew, "pmiNewDownloadTask", "New &Download Task...");
    Add(popNew, "pmiNewIntranet", "New Personal Intranet Website");
    QMenu* popSpecial = AddSubMenu(popNew, "pmiSpecial", "&Special");
    Add(popSpecial, "pmiSpecialDated", "New - My Tarvik's for");

    popMain = new QMenu(&window);
    popMain->setObjectName("popMain");
    // Ticked while future downloads go to the selected archive, as the tool bar's button shows.
    Add(popMain, "pmiAddToCurrentZip", "Add To Current Zip")->setCheckable(true);
    // Ctrl+B belongs to the Edit menu's item; this one shows it.
    Add(popMain, "pmiPasteURL", "Paste URL and Tarvik...\tCtrl+B");
    popMain->addSeparator();
    Add(popMain, "pmiOptions", "&Options...");
    popMain->addSeparator();
    Add(popMain, "pmiRestore", "&Restore");
    popMain->addSeparator();
    Add(popMain, "pmiExit", "&Exit");

    popRightDrop = new QMenu(&window);
    popRightDrop->setObjectName("popRightDrop");
    Add(popRightDrop, "pmiAutoTarvik", "&Auto Tarvik Using Profile")->setVisible(false);
    Add(popRightDrop, "pmiWizard", "&Tarvik using Wizard...");
    popRightDrop->addSeparator();
    Add(popRightDrop, "pmiCancel", "&Cancel");

    popDownloads = new QMenu(&window);
    popDownloads->setObjectName("popDownloads");

    // Every Task item except miTaskNew starts disabled, since New needs no selected task.
    for (QAction* a : TaskItems())
        a->setEnabled(false);
}

// The name is converted from Latin-1 for the lookup. An unknown name fails the assertion in debug
// builds; in release builds QHash::value returns nullptr, which the caller receives.
QAction* MainMenus::Item(const char* name) const {
    QAction* a = items_.value(QString::fromLatin1(name));
    Q_ASSERT_X(a, "MainMenus::Item", name);
    return a;
}

// Only menus added through AddMenu or AddSubMenu are registered, so a pop-up's name such as
// "popGO" fails here.
QMenu* MainMenus::Menu(const char* name) const {
    QMenu* m = menus_.value(QString::fromLatin1(name));
    Q_ASSERT_X(m, "MainMenus::Menu", name);
    return m;
}

// miTaskCopy and miTaskBrowse are sub-menu actions, so disabling them disables their whole
// sub-menus.
QList<QAction*> MainMenus::TaskItems() const {
    QList<QAction*> list;
    for (const char* n : {"miTaskEdit", "miTaskDelete", "miTaskRun", "miTaskStop", "miTaskSchedule",
                          "miTaskUnschedule", "miTaskCopy", "miTaskBrowse", "miTaskExplore"})
        list.append(Item(n));
    return list;
}

// Open, New and Send are not in the list, so they stay usable with no archive selected;
// miZipBrowse is a sub-menu action.
QList<QAction*> MainMenus::ArchiveItems() const {
    QList<QAction*> list;
    for (const char* n : {"miClose", "miZipClose", "miZipBrowse", "miZipAdd", "miZipDelete", "miZipUnzip",
                          "miZipRename"})
        list.append(Item(n));
    return list;
}

// The menu's own action is also put in items_ so Item() can enable or hide a whole menu.
// QHash::insert replaces an existing entry, so a repeated name keeps only the latest registration.
QMenu* MainMenus::AddMenu(QMenuBar* bar, const char* name, const QString& caption) {
    QMenu* menu = bar->addMenu(caption);
    menu->setObjectName(name);
    menu->menuAction()->setObjectName(name);
    menus_.insert(name, menu);
    items_.insert(name, menu->menuAction());
    return menu;
}

// This matches AddMenu except that the new menu hangs from `parent` instead of the menu bar.
QMenu* MainMenus::AddSubMenu(QMenu* parent, const char* name, const QString& caption) {
    QMenu* menu = parent->addMenu(caption);
    menu->setObjectName(name);
    menu->menuAction()->setObjectName(name);
    menus_.insert(name, menu);
    items_.insert(name, menu->menuAction());
    return menu;
}

// The default empty key sequence leaves the action with no shortcut, as in the Edit items above.
QAction* MainMenus::Add(QMenu* menu, const char* name, const QString& caption, const QKeySequence& keys) {
    QAction* a = menu->addAction(caption);
    a->setObjectName(name);
    if (!keys.isEmpty())
        a->setShortcut(keys);
    items_.insert(name, a);
    return a;
}
