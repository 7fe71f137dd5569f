/*
 * Exercises the main window built on an EngineContext rooted in a temporary folder, along with its
 * menus, recent lists, downloads menu, tray, Panoview pages and single-copy handover through
 * TApplicata. Each fixture test gets a fresh engine and window. Tests swap the window's behaviour
 * through Hooks() and dialog runners, so no real editor, browser or dialog opens. Messages go to a
 * scripted sink that records their texts and answers from a queue. Most tests call Show() first so
 * the window's first activation has run, and tests that create tasks stop the scheduler before
 * doing so. Quick tasks land as .tkt files in the tasks folder's "General" sub-folder, where
 * TaskFiles() counts them.
 */
#include "engine/documents/RegistryKeys.h"
#include "engine/documents/TTKApp.h"
#include "engine/documents/TTKTask.h"
#include "engine/run/EngineContext.h"
#include "platform/MessageSink.h"
#include "platform/RegistryStore.h"
#include "platform/RegistryValues.h"
#include "schedule/TaskList.h"
#include "ui/main/DownloadsFolderMenu.h"
#include "ui/main/MainMenus.h"
#include "ui/main/MainTray.h"
#include "ui/main/PanoviewPages.h"
#include "ui/main/SettingsWindows.h"
#include "ui/main/TApplicata.h"
#include "ui/main/TFormTarvik.h"
#include "ui/main/TMRUFileList.h"
#include "ui/main/TdlgSelectSkin.h"
#include "ui/tasks/TFormScheduler.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSplitter>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>
#include <QTreeView>
#include <gtest/gtest.h>

#include "support/WaitFor.h"

namespace {

class MainWindowTest : public ::testing::Test {
protected:
    // Builds the engine on folders under the temporary root and routes its messages to the
    // scripted sink, so nothing outside the temporary folder is touched and every message text can
    // be checked. The window holds the engine by reference, so the engine must be created first
    // and must outlive the window.
    MainWindowTest() {
        EngineContext::Options options;
        options.folders = AppFolders::under(root.path());
        options.messages = &messages;
        engine = std::make_unique<EngineContext>(options);
        window = std::make_unique<TFormTarvik>(*engine);
    }

    TTKApp& app() { return engine->app(); }
    RegistryStore& store() { return engine->store(); }
    // Shows the window and lets its first activation run.
    void Show() {
        // Two passes over the event queue, so events posted while the first pass runs the
        // activation are also delivered before the test goes on.
        window->show();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    QStringList TaskFiles() {
        // File names only, sorted by name. The list is empty when the folder holds no task file or
        // does not exist yet.
        return QDir(app().TasksFolder + "General").entryList({"*.tkt"}, QDir::Files, QDir::Name);
    }
    // Sets the editable box's text without adding an item to its list.
    void SetAddress(const QString& text) { window->AddressBox()->setEditText(text); }
    void SetProfile(const QString& name) {
        // The box is filled first so the lookup works even before the window has filled it.
        // findText gives -1 for an unknown name, which clears the selection, so the assertion
        // below catches a misspelt profile. Being inside a helper, a failed ASSERT only leaves the
        // helper, not the test.
        window->FillProfiles();
        window->ProfileBox()->setCurrentIndex(window->ProfileBox()->findText(name));
        ASSERT_EQ(window->ProfileBox()->currentText(), name);
    }

    // Declared before the engine and window, so the folder and sink exist when the constructor
    // uses them. Members are destroyed in reverse order: window, then engine, then sink and
    // folder. That keeps the window's engine reference valid until the window is gone.
    QTemporaryDir root;
    ScriptedMessageSink messages;
    std::unique_ptr<EngineContext> engine;
    std::unique_ptr<TFormTarvik> window;
};

// Captions of a menu's items in order, "-" for a separator, "(hidden)" after an item not visible.
QStringList Captions(QMenu* menu) {
    // A separator gives "-" whatever text it carries, so a caption list shows a menu's structure
    // as well as its wording.
    QStringList list;
    for (QAction* a : menu->actions())
        list.append(a->isSeparator() ? QStringLiteral("-") : a->text() + (a->isVisible() ? "" : " (hidden)"));
    return list;
}

} // namespace

TEST_F(MainWindowTest, HasItsCaptionControlsViewsAndPanes) {
    Show();
    // Title and minimum size are fixed values set on the window, checked after the first
    // activation has run.
    EXPECT_EQ(window->windowTitle(), "Tarvik 2.50");
    EXPECT_EQ(window->minimumSize(), QSize(540, 400));
    for (const char* name : {"btnNewZip", "btnOpen", "btnDownloads", "cmbProfile", "btnTarvikMode", "btnIntranetMode",
                             "btnAddToSelectedZip", "btnHelp", "cmbURL", "btnGO", "lblView", "pcZips", "tvIntranet",
                             "Splitter", "PageControl", "pnlStatus"})
        EXPECT_NE(window->findChild<QWidget*>(name), nullptr) << name;
    // The tab order here must match the View enum: the tests cast View values to int and use them
    // as tab indexes, as in widget(int(View::Tasks)) below and tabBarClicked later.
    auto* views = window->findChild<QTabWidget*>("PageControl");
    QStringList captions;
    for (int i = 0; i < views->count(); ++i)
        captions.append(views->tabText(i));
    EXPECT_EQ(captions, QStringList({"Properties", "Browse", "Tasks", "Sockets", "Explore", "Home"}));
    EXPECT_EQ(window->CurrentView(), TFormTarvik::View::Home);
    auto* left = window->findChild<QTabWidget*>("pcZips");
    EXPECT_EQ(left->tabText(0), "Zips");
    EXPECT_EQ(left->tabText(1), "Pages");
    EXPECT_EQ(left->tabText(2), "Personal Intranet");

    // A hosted view replaces the placeholder.
    auto* tasks = new QLabel("task list");
    // SetView parents the hosted widget inside the tab's page, not as the page itself. That is why
    // its parentWidget equals the page at the View's index.
    window->SetView(TFormTarvik::View::Tasks, tasks);
    EXPECT_EQ(window->ViewWidget(TFormTarvik::View::Tasks), tasks);
    EXPECT_EQ(tasks->parentWidget(), views->widget(int(TFormTarvik::View::Tasks)));
}

TEST_F(MainWindowTest, MenusHoldTheirItemsInOrder) {
    // Each menu and item is looked up by object name. A caption ending in " (hidden)" means the
    // action exists but is not visible.
    MainMenus& m = window->Menus();
    const struct {
        const char* menu;
        QStringList items;
    } cases[] = {
        {"mnuFile", {"&New", "&Open...", "&Close", "-", "Send... (hidden)", "-", "E&xit"}},
        {"miNew", {"&File Zip...", "&Download Task...", "&Special"}},
        {"mnuEdit",
         {"&Undo        Ctrl+Z", "-", "Cu&t            Ctrl+X", "&Copy         Ctrl+C", "&Paste        Ctrl+V",
          "Paste URL..."}},
        {"mnuView", {"&Zip Pane", "&Downloads Folder", "-", "Profiles Editor...", "-", "&Options"}},
        {"miZipPane", {"Split &Horizontally", "Split &Vertically"}},
        {"miOptions", {"&Preferences...", "&Select Skin..."}},
        {"mnuZip",
         {"&New", "&Open...", "&Close", "-", "&Add...", "&Delete", "&Unzip...", "-", "Rena&me\tCtrl+R", "-", "Send...",
          "&Browse"}},
        {"miZipBrowse", {"&Internet Explorer...", "Netscape Navigator...", "-", "Notepad"}},
        {"mnuTask",
         {"&New...", "&Edit...", "&Delete", "-", "&Run", "&Stop", "-", "Schedu&le...", "&Unschedule", "-", "&Copy", "-",
          "&Browse", "E&xplore"}},
        {"miTaskCopy", {"Start Page URL", "Start Page URL (local)"}},
        {"miTaskBrowse", {"&Offline", "On &Internet"}},
        {"miTaskOffline", {"&Internet Explorer...", "&Netscape Navigator...", "-", "Integrated &Browser"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Captions(m.Menu(c.menu)), c.items) << c.menu;
    // Only the first five Help items are compared; any items after them are left unchecked.
    EXPECT_EQ(Captions(m.Menu("mnuHelp")).mid(0, 5),
              QStringList({"&Contents...", "Online Help...", "Release &Notes (hidden)", "-", "&About..."}));
    EXPECT_EQ(Captions(m.popGO), QStringList({"GO", "New Download Task...", "Map"}));
    EXPECT_EQ(Captions(m.popMain), QStringList({"Add To Current Zip", "Paste URL and Tarvik...\tCtrl+B", "-",
                                                "&Options...", "-", "&Restore", "-", "&Exit"}));
    EXPECT_EQ(Captions(m.popRightDrop), QStringList({"&Auto Tarvik Using Profile (hidden)", "&Tarvik using Wizard...",
                                                     "-", "&Cancel"}));
    // Likewise, only the first three items of popNew are fixed here.
    EXPECT_EQ(Captions(m.popNew).mid(0, 3),
              QStringList({"New &File Zip...", "New &Download Task...", "New Personal Intranet Website"}));

    const struct {
        const char* item;
        QKeySequence keys;
    } keys[] = {{"miNewFileZip", Qt::Key_F6},
                {"miNewTarvik", Qt::Key_F7},
                {"miExit", QKeySequence(Qt::ALT | Qt::Key_F4)},
                {"miPasteURL", QKeySequence(Qt::CTRL | Qt::Key_B)},
                {"miSelectSkin", QKeySequence(Qt::CTRL | Qt::Key_K)},
                {"miZipOpen", QKeySequence(Qt::CTRL | Qt::Key_O)},
                {"miZipDelete", Qt::Key_Delete},
                {"miTaskNew", QKeySequence(Qt::CTRL | Qt::Key_N)},
                {"miTaskRun", QKeySequence(Qt::CTRL | Qt::Key_R)},
                {"miTaskStop", QKeySequence(Qt::CTRL | Qt::Key_S)},
                {"miContents", Qt::Key_F1}};
    for (const auto& k : keys)
        EXPECT_EQ(m.Item(k.item)->shortcut(), k.keys) << k.item;
    // The vertical split is the initial tick. The zip pane test at the end shows that this item
    // gives the splitter a horizontal orientation.
    EXPECT_TRUE(m.Item("miSplitVertically")->isChecked());
    // The task items wait for the task list; the archive items for a selected archive.
    for (QAction* a : m.TaskItems())
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    for (QAction* a : m.ArchiveItems())
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    // New stays available without a task list. Together with the loop above, this only passes when
    // miTaskNew is not among TaskItems().
    EXPECT_TRUE(m.Item("miTaskNew")->isEnabled());
}

TEST_F(MainWindowTest, QuickTasksValidateTheAddressWithANamedProfile) {
    // Each case empties the task folder and resets the sink and counter, so the three counts
    // describe that case alone. Traced: the empty address and an ftp address under Whole Site give
    // "Invalid URL."; https is refused while secure sites are off and makes one task once they are
    // on; an ftp address under Custom opens the editor with no error, because Custom goes to the
    // editor rather than checking the scheme; the bare host makes one task.
    Show();
    int edited = 0;
    window->Hooks().editNewTask = [&](TTKTask& task) {
        ++edited;
        EXPECT_EQ(task.Profile.ProfileName, "Custom");
        // Returning false stands for the editor's Cancel, so the Custom case leaves no task file
        // behind.
        return false; // Cancel discards the task
    };
    const struct {
        const char* address;
        const char* profile;
        const char* error; // the message shown, or empty
        int edits;         // the editor was opened
        int tasks;         // task files afterwards
        bool secure = false; // secure sites allowed
    } cases[] = {
        {"", "Whole Site", "Invalid URL.", 0, 0},
        {"FTP://127.0.0.1/file", "Whole Site", "Invalid URL.", 0, 0},
        {"HTTPS://127.0.0.1/", "Whole Site",
         "Secure sites (https) are off.\nTick \"Allow Secure Sites\" on the Connection page of the Options to copy "
         "them.",
         0, 0},
        {"HTTPS://127.0.0.1/", "Whole Site", "", 0, 1, true},
        {"FTP://127.0.0.1/file", "Custom", "", 1, 0},
        {"127.0.0.1", "Whole Site", "", 0, 1},
    };
    for (const auto& c : cases) {
        // The app's setting outlives each pass, so every case sets it. Only the fourth case turns
        // it on.
        app().AllowSecureSites = c.secure;
        messages.clear();
        edited = 0;
        for (const QString& f : TaskFiles())
            QFile::remove(app().TasksFolder + "General/" + f);
        SetAddress(c.address);
        SetProfile(c.profile);
        QTest::mouseClick(window->findChild<QToolButton*>("btnGO"), Qt::LeftButton);
        // An empty error string means no message at all is expected.
        EXPECT_EQ(messages.texts(), c.error[0] ? QStringList{c.error} : QStringList()) << c.address;
        EXPECT_EQ(edited, c.edits) << c.address;
        EXPECT_EQ(TaskFiles().size(), c.tasks) << c.address;
    }
    // The bare host name became an http address, and the Tasks view is shown.
    ASSERT_EQ(window->Tasks().FindTask(QFileInfo(TaskFiles().first()).completeBaseName()) != nullptr, true);
    EXPECT_EQ(window->Tasks().FindTask(QFileInfo(TaskFiles().first()).completeBaseName())->URL, "http://127.0.0.1/");
    EXPECT_EQ(window->CurrentView(), TFormTarvik::View::Tasks);
}

TEST_F(MainWindowTest, TwoQuickTasksForOneAddressGetTwoNames) {
    // The same address twice must give two distinct task files and no message. The recent list
    // still holds that address once, because adding an entry again moves it to the head instead of
    // duplicating it.
    Show();
    window->Tasks().StopScheduler();
    SetProfile("Whole Site");
    SetAddress("http://127.0.0.1:1/site/");
    window->Go();
    window->Go();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join("|").toStdString();
    const QStringList files = TaskFiles();
    ASSERT_EQ(files.size(), 2);
    EXPECT_NE(files[0], files[1]);
    // The address heads the recent list once.
    EXPECT_EQ(window->RecentURLs().Items(), QStringList({"http://127.0.0.1:1/site/"}));
}

TEST_F(MainWindowTest, EnterInAnEmptyAddressBoxDoesNothing) {
    // A whitespace-only address submitted with Return is dropped quietly. This differs from
    // clicking GO with an empty address, which reports "Invalid URL." in the quick task test.
    Show();
    SetProfile("Whole Site");
    SetAddress("   ");
    QTest::keyClick(window->AddressBox()->lineEdit(), Qt::Key_Return);
    EXPECT_TRUE(messages.texts().isEmpty());
    EXPECT_TRUE(TaskFiles().isEmpty());
}

TEST_F(MainWindowTest, ProfileListAndModeButtons) {
    Show();
    // Custom heads the choices. The named profiles follow, including the Whole Site profile that
    // other tests select by name.
    const QStringList choices = window->ProfileChoices();
    ASSERT_FALSE(choices.isEmpty());
    EXPECT_EQ(choices.first(), "Custom");
    EXPECT_TRUE(choices.contains("Whole Site"));
    auto* archive = window->findChild<QToolButton*>("btnTarvikMode");
    auto* intranet = window->findChild<QToolButton*>("btnIntranetMode");
    // The two mode buttons exclude each other, and each click stores the mode at once: 0 for the
    // archive mode, 1 for the intranet mode. The -1 default would show that the value was never
    // written.
    QTest::mouseClick(archive, Qt::LeftButton);
    EXPECT_TRUE(archive->isChecked());
    EXPECT_FALSE(intranet->isChecked());
    EXPECT_EQ(ReadRegValue(store(), kRegSettingsKey, "Save Mode", -1), 0);
    QTest::mouseClick(intranet, Qt::LeftButton);
    EXPECT_FALSE(archive->isChecked());
    EXPECT_TRUE(intranet->isChecked());
    EXPECT_EQ(ReadRegValue(store(), kRegSettingsKey, "Save Mode", -1), 1);
}

TEST_F(MainWindowTest, DroppedAddressAsksTheAutoDialogForAProfile) {
    // A dropped address goes through the auto dialog. Returning the first offered profile makes
    // one task, and Custom is left out of the offer because it needs the editor.
    Show();
    window->Tasks().StopScheduler();
    QStringList offered;
    window->Hooks().autoDialog = [&](const QString& address, const QStringList& profiles) -> std::optional<QString> {
        EXPECT_EQ(address, "http://127.0.0.1:1/dropped/");
        offered = profiles;
        return profiles.first();
    };
    window->DropItems({"http://127.0.0.1:1/dropped/"}, false);
    EXPECT_EQ(window->DroppedAddress(), "http://127.0.0.1:1/dropped/");
    EXPECT_FALSE(offered.contains("Custom"));
    EXPECT_EQ(TaskFiles().size(), 1);
    // Files: one archive, one task file, several items.
    QStringList opened, added, zipped;
    window->Hooks().openZip = [&](const QString& p) { opened << p; };
    window->Hooks().addTaskFromFile = [&](const QString& p) { added << p; };
    window->Hooks().fileZipWizard = [&](const QStringList& p) { zipped << p; };
    // Files are routed by their extension, upper or lower case alike: an archive goes to openZip
    // and a task file to addTaskFromFile. Several other files go to the file zip wizard together
    // as one list.
    window->DropItems({"/x/A.ZIP"}, false);
    window->DropItems({"/x/a.tkt"}, false);
    window->DropItems({"/x/1.txt", "/x/2.txt"}, false);
    EXPECT_EQ(opened, QStringList({"/x/A.ZIP"}));
    EXPECT_EQ(added, QStringList({"/x/a.tkt"}));
    EXPECT_EQ(zipped, QStringList({"/x/1.txt", "/x/2.txt"}));
}

TEST_F(MainWindowTest, RecentListsKeepOrderMaximumAndStoredValues) {
    // The list keeps at most three entries, newest first. Traced: after a, b, c, d the list is d,
    // c, b; adding "B" puts it at the head and the cap leaves B, d, c.
    TMRUFileList list(store(), "Recent URLs", 3);
    for (const char* t : {"a", "b", "c", "d", "B"})
        list.Add(t);
    EXPECT_EQ(list.Items(), QStringList({"B", "d", "c"}));
    // Save writes one value per entry, named F0 upward, with F0 the newest.
    list.Save();
    const QString key = QString(kRegProductKey) + "\\Recent URLs";
    EXPECT_EQ(store().valueNames(key), QStringList({"F0", "F1", "F2"}));
    EXPECT_EQ(store().value(key, "F0")->text, "B");
    // Lowering the maximum drops the oldest entry from memory only. Nothing is saved afterwards,
    // so the list loaded below still finds all three stored values.
    list.SetMaximum(2);
    EXPECT_EQ(list.Items(), QStringList({"B", "d"}));
    TMRUFileList again(store(), "Recent URLs", 10);
    again.Load();
    EXPECT_EQ(again.Items(), QStringList({"B", "d", "c"}));
}

TEST_F(MainWindowTest, ReopenMenuAndAVanishedArchive) {
    // Only kept.zip exists on disk. Adding gone first and kept second puts kept at "&1".
    Show();
    const QString kept = root.path() + "/kept.zip";
    QFile(kept).open(QIODevice::WriteOnly);
    const QString gone = root.path() + "/gone.zip";
    window->AddRecentArchive(gone);
    window->AddRecentArchive(kept);
    QMenu* file = window->Menus().Menu("mnuFile");
    auto* reopen = window->findChild<QMenu*>("miReopen");
    ASSERT_NE(reopen, nullptr);
    const QStringList captions = Captions(file);
    // The Reopen sub-menu sits directly after a separator and directly before Close.
    EXPECT_EQ(captions.indexOf("&Reopen") + 1, captions.indexOf("&Close"));
    EXPECT_EQ(captions[captions.indexOf("&Reopen") - 1], "-");
    EXPECT_EQ(Captions(reopen), QStringList({"&1 " + kept, "&2 " + gone}));
    QStringList opened;
    window->Hooks().openZip = [&](const QString& p) { opened << p; };
    // Chosen from the menu: the menu it was chosen from is rebuilt without it.
    reopen->actions()[1]->trigger();
    EXPECT_EQ(messages.texts(), QStringList({"The file " + gone + " no longer exists."}));
    EXPECT_EQ(window->RecentFiles().Items(), QStringList({kept}));
    // Runs pending deleteLater calls, so a removed sub-menu of the same name cannot be the one
    // findChild returns below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    reopen = window->findChild<QMenu*>("miReopen");
    ASSERT_NE(reopen, nullptr);
    EXPECT_EQ(Captions(reopen), QStringList({"&1 " + kept}));
    reopen->actions()[0]->trigger();
    EXPECT_EQ(opened, QStringList({kept}));
}

TEST(DownloadsMenu, ShowsAtMost25ArchivesThenMore) {
    // 30 zero-padded archive names sort in numeric order, and a text file is added that must not
    // be listed.
    QTemporaryDir folder;
    for (int i = 0; i < 30; ++i)
        QFile(folder.filePath(QString("site%1.zip").arg(i, 2, 10, QChar('0')))).open(QIODevice::WriteOnly);
    QFile(folder.filePath("notes.txt")).open(QIODevice::WriteOnly);
    QMenu menu;
    QStringList opened;
    bool more = false;
    DownloadsFolderMenu::Fill(&menu, folder.path(), [&](const QString& p) { opened << p; }, [&] { more = true; });
    const QStringList captions = Captions(&menu);
    // Traced: 25 archives, one separator and "More..." make 27 entries. Archives 25 to 29 and the
    // text file are not shown.
    ASSERT_EQ(captions.size(), 27);
    EXPECT_EQ(captions.first(), "site00.zip");
    EXPECT_EQ(captions[24], "site24.zip");
    EXPECT_EQ(captions[25], "-");
    EXPECT_EQ(captions[26], "More...");
    // The item at index 3 opens site03.zip by its full path, and the last item only calls the
    // "more" callback.
    menu.actions()[3]->trigger();
    menu.actions()[26]->trigger();
    EXPECT_EQ(opened, QStringList({folder.filePath("site03.zip")}));
    EXPECT_TRUE(more);
}

TEST(DownloadsMenu, DatedArchiveNameHasNoSlash) {
    for (const char* date : {"12/13/26", "13.12.2026", "2026-12-13", "13/12/2026"}) {
        // Dates with slashes, dots or dashes all yield a file name inside the given folder. mid(4)
        // skips the "/dl/" prefix, so only the file name part is checked for a slash.
        const QString path = DownloadsFolderMenu::DatedArchivePath("/dl", date);
        EXPECT_TRUE(path.startsWith("/dl/My Tarviks for ")) << path.toStdString();
        EXPECT_FALSE(path.mid(4).contains('/')) << path.toStdString();
        EXPECT_TRUE(path.endsWith(".zip"));
    }
    // The caption keeps the date as given, slashes included, unlike the file name.
    EXPECT_EQ(DownloadsFolderMenu::SpecialCaption("12/13/26"), "New - My Tarvik's for 12/13/26");
}

TEST_F(MainWindowTest, PlacementIsRestoredAndKeptUnlessMaximised) {
    // Placement is stored as strings under the window's key and read back as integers when the
    // window is first shown.
    WriteRegValue(store(), kRegFormTarvikKey, "Left", "30");
    WriteRegValue(store(), kRegFormTarvikKey, "Top", "40");
    WriteRegValue(store(), kRegFormTarvikKey, "Width", "700");
    WriteRegValue(store(), kRegFormTarvikKey, "Height", "500");
    Show();
    EXPECT_EQ(window->size(), QSize(700, 500));
    window->resize(720, 510);
    // Closing a normal window stores its current size.
    window->close();
    EXPECT_EQ(ReadRegValue(store(), kRegFormTarvikKey, "Width", ""), "720");
    EXPECT_EQ(ReadRegValue(store(), kRegFormTarvikKey, "Height", ""), "510");

    // Closing while maximised leaves the stored size at the last normal one, 720.
    window->showMaximized();
    window->close();
    EXPECT_EQ(ReadRegValue(store(), kRegFormTarvikKey, "Width", ""), "720");
}

TEST_F(MainWindowTest, APlacementThatIsNoNumberIsReportedAndTheRestSkipped) {
    WriteRegValue(store(), kRegFormTarvikKey, "Width", "wide");
    Show();
    // The conversion failure of "wide" is shown as a message and stops the rest of the window's
    // setup.
    EXPECT_EQ(messages.texts(), QStringList({"'wide' is not a valid integer value"}));
    // The later steps did not run: the profile box stays empty.
    EXPECT_EQ(window->ProfileBox()->count(), 0);
}

TEST_F(MainWindowTest, ClosingRemovesTheTemporaryFolder) {
    Show();
    const QString temp = app().GetTempFolder();
    // The test stops here unless the folder's name contains the program name, so the removal that
    // close performs is only checked on that folder.
    ASSERT_TRUE(temp.toLower().contains("tarvik"));
    QFile(temp + "left.htm").open(QIODevice::WriteOnly);
    window->close();
    EXPECT_FALSE(QFileInfo::exists(temp + "left.htm"));
}

TEST(SingleCopy, ASecondStartHandsItsTaskFileToTheRunningCopy) {
    QTemporaryDir home;
    TApplicata first(home.path());
    // The first start with a home folder becomes the running copy; Start returns true.
    ASSERT_TRUE(first.Start({}));
    QStringList params;
    QObject::connect(&first, &TApplicata::Param, [&](const QString& p) { params << p; });

    TApplicata second(home.path());
    // A second start with the same home returns false and hands its arguments to the first copy.
    // They arrive through Param signals, one per argument, in order, and WaitFor polls for up to
    // five seconds.
    EXPECT_FALSE(second.Start({"/tasks/one.tkt", "/zips/two.zip"}));
    EXPECT_TRUE(WaitFor([&] { return params.size() == 2; }, 5000));
    EXPECT_EQ(params, QStringList({"/tasks/one.tkt", "/zips/two.zip"}));

    // Another home is another program.
    QTemporaryDir otherHome;
    TApplicata other(otherHome.path());
    // A different home folder makes an independent copy that starts as the first one.
    EXPECT_TRUE(other.Start({}));
}

TEST(SingleCopy, MessageFormat) {
    // The message is a header line followed by one line per argument. The second argument chooses
    // the "PARAMS" header instead of "PARAM".
    EXPECT_EQ(TApplicata::Message({"a.tkt", "b.zip"}), "PARAM\na.tkt\nb.zip");
    EXPECT_EQ(TApplicata::Message({"a"}, true), "PARAMS\na");
    bool oneTurn = true;
    QStringList lines;
    // oneTurn starts as true, so the false read afterwards shows that parsing a "PARAM" message
    // wrote it. Any other header is rejected.
    ASSERT_TRUE(TApplicata::ParseMessage("PARAM\nx.tkt", &oneTurn, &lines));
    EXPECT_FALSE(oneTurn);
    EXPECT_EQ(lines, QStringList({"x.tkt"}));
    EXPECT_FALSE(TApplicata::ParseMessage("HELLO\nx", &oneTurn, &lines));
}

TEST_F(MainWindowTest, AHandedOverTaskFileGoesToTheTaskList) {
    QStringList added;
    window->Hooks().addTaskFromFile = [&](const QString& p) { added << p; };
    // Only the task file reaches addTaskFromFile; the web address handed over with it does not.
    window->Param("/t/Site.TKT");
    window->Param("http://127.0.0.1/");
    EXPECT_EQ(added, QStringList({"/t/Site.TKT"}));
}

TEST_F(MainWindowTest, EveryCommandLineArgumentAndEveryHandedOverAddressIsActedOn) {
    // A file manager opens several files at once; a desktop hands web links to a running copy.
    QStringList added, opened, asked;
    window->Hooks().addTaskFromFile = [&](const QString& p) { added << p; };
    window->Hooks().openZip = [&](const QString& p) { opened << p; };
    window->Hooks().autoDialog = [&](const QString& address, const QStringList&) -> std::optional<QString> {
        asked << address;
        return std::nullopt;
    };
    // The command line is set before the window is shown. It is acted on after showing, so the
    // test waits until both task files have arrived. Returning no profile from the auto dialog
    // creates no task for the address.
    window->SetCommandLine({"http://127.0.0.1:1/first/", "/t/a.tkt", "/z/b.ZIP", "/t/c.TKT"});
    Show();
    window->Tasks().StopScheduler();
    ASSERT_TRUE(WaitFor([&] { return added.size() == 2; }, 5000));
    EXPECT_EQ(asked, QStringList({"http://127.0.0.1:1/first/"}));
    EXPECT_EQ(added, QStringList({"/t/a.tkt", "/t/c.TKT"}));
    EXPECT_EQ(opened, QStringList({"/z/b.ZIP"}));

    QTemporaryDir home;
    TApplicata first(home.path());
    ASSERT_TRUE(first.Start({}));
    // Connects the running copy's handovers to the window, so arguments from a second start are
    // acted on just like command-line ones.
    window->SetApplicata(&first);
    TApplicata second(home.path());
    EXPECT_FALSE(second.Start({"http://127.0.0.1:1/handed/", "/t/d.tkt"}));
    ASSERT_TRUE(WaitFor([&] { return added.size() == 3; }, 5000));
    EXPECT_EQ(asked, QStringList({"http://127.0.0.1:1/first/", "http://127.0.0.1:1/handed/"}));
    EXPECT_EQ(added.last(), "/t/d.tkt");
}

TEST_F(MainWindowTest, TheHostedTaskListEnablesTheTaskMenu) {
    Show();
    window->Tasks().StopScheduler();
    // Once shown, the window hosts the scheduler as its Tasks view, along with a status window.
    ASSERT_NE(window->Scheduler(), nullptr);
    EXPECT_EQ(window->ViewWidget(TFormTarvik::View::Tasks), window->Scheduler());
    EXPECT_NE(window->StatusWindow(), nullptr);
    EXPECT_FALSE(window->Menus().Item("miTaskEdit")->isEnabled());
    SetProfile("Whole Site");
    SetAddress("http://127.0.0.1:1/");
    window->Go();
    ASSERT_EQ(window->Tasks().RowCount(), 1);
    // Selecting the task and refreshing the scheduler's commands updates the main window's task
    // items. Without UpdateCommands the items below would not be re-evaluated.
    window->Scheduler()->SelectTask(window->Tasks().TaskAt(0));
    window->Scheduler()->UpdateCommands();
    ASSERT_NE(window->Scheduler()->SelectedTask(), nullptr);
    // A scheduled task can be unscheduled, explored and browsed, not edited.
    EXPECT_TRUE(window->Menus().Item("miTaskUnschedule")->isEnabled());
    EXPECT_TRUE(window->Menus().Item("miTaskExplore")->isEnabled());
    EXPECT_TRUE(window->Menus().Item("miTaskBrowse")->isEnabled());
    EXPECT_FALSE(window->Menus().Item("miTaskEdit")->isEnabled());
    EXPECT_FALSE(window->Menus().Item("miTaskRun")->isEnabled());
}

TEST_F(MainWindowTest, SkinDialogAppliesAtOnceAndCancelRestores) {
    // Creating the Night folder under the home's Skins folder makes it a second choice next to
    // Default.
    QDir().mkpath(app().folders().home + "Skins/Night");
    Show();
    const QString before = app().Skin;
    // The first pass cancels and the second accepts. The runner replaces the dialog's modal run
    // and picks Night while the dialog is up.
    for (const bool ok : {false, true}) {
        QStringList listed;
        window->SetDialogRunner([&](QDialog& dialog) {
            auto& skins = dynamic_cast<TdlgSelectSkin&>(dialog);
            EXPECT_EQ(dialog.windowTitle(), "Select Skin");
            listed = skins.Skins();
            skins.ChooseSkin("Night");
            EXPECT_EQ(app().Skin, "Night"); // applied while the dialog is open
            return ok ? QDialog::Accepted : QDialog::Rejected;
        });
        window->SelectSkin();
        EXPECT_EQ(listed, QStringList({"Default", "Night"}));
        // Cancel restores the skin that was active before, both in the app and in the stored
        // setting. Accepting keeps and stores Night.
        EXPECT_EQ(app().Skin, ok ? "Night" : before);
        EXPECT_EQ(ReadRegValue(store(), kRegSettingsKey, "Skin", ""), ok ? "Night" : before);
    }
    // A skin without pictures shows the Default skin's.
    EXPECT_FALSE(window->findChild<QToolButton*>("btnGO")->icon().isNull());
}

TEST_F(MainWindowTest, PasteURLCopiesAnHttpAddressFromTheClipboard) {
    Show();
    window->Tasks().StopScheduler();
    int edited = 0;
    window->Hooks().editNewTask = [&](TTKTask& task) {
        ++edited;
        EXPECT_EQ(task.URL, "http://127.0.0.1:1/pasted/");
        return true;
    };
    const struct {
        const char* clipboard;
        int edits;
    } cases[] = {{"", 0}, {"ftp://127.0.0.1/", 0}, {"  127.0.0.1:1/pasted/ ", 1}};
    for (const auto& c : cases) {
        QApplication::clipboard()->setText(c.clipboard);
        window->Menus().Item("miPasteURL")->trigger();
        EXPECT_EQ(edited, c.edits) << c.clipboard;
    }
    // The normalised address also lands in the address box. The editor's true return keeps the
    // task, so exactly one file exists.
    EXPECT_EQ(window->AddressBox()->currentText(), "http://127.0.0.1:1/pasted/");
    EXPECT_EQ(TaskFiles().size(), 1);
}

TEST_F(MainWindowTest, ClosingWhileATaskRunsAsksFirst) {
    Show();
    window->Tasks().StopScheduler();
    SetProfile("Whole Site");
    SetAddress("http://127.0.0.1:1/");
    window->Go();
    ASSERT_EQ(window->Tasks().RowCount(), 1);
    // Marking the task as downloading makes close ask first. The queued No answer cancels the
    // close, so close returns false and the window stays visible.
    window->Tasks().TaskAt(0)->Status = tsDownloading;
    messages.clear();
    messages.answerNext(MessageButton::No);
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(messages.texts(), QStringList({TFormTarvik::kStillRunning}));
    // A task that is only scheduled lets close proceed.
    window->Tasks().TaskAt(0)->Status = tsScheduled;
    EXPECT_TRUE(window->close());
}

TEST_F(MainWindowTest, EditMenuFollowsTheFocusedBox) {
    Show();
    // The window is made active so that focus set on the address line takes effect.
    QApplication::setActiveWindow(window.get());
    QLineEdit* edit = window->AddressBox()->lineEdit();
    edit->setFocus();
    // The editable box takes the focus for its edit line.
    ASSERT_TRUE(WaitFor([&] {
        return QApplication::focusWidget() == edit || QApplication::focusWidget() == window->AddressBox();
    }, 2000));
    QApplication::clipboard()->clear();
    edit->clear();
    QMenu* menu = window->Menus().Menu("mnuEdit");
    // Emitted directly so the menu's refresh runs without opening the menu. With an empty line and
    // a cleared clipboard, all four items are disabled.
    emit menu->aboutToShow();
    for (const char* n : {"miUndo", "miCut", "miCopy", "miPaste"})
        EXPECT_FALSE(window->Menus().Item(n)->isEnabled()) << n;
    // Typing gives something to undo, selecting all gives something to cut and copy, and clipboard
    // text gives something to paste, so all four become enabled.
    QTest::keyClicks(edit, "127.0.0.1");
    edit->selectAll();
    QApplication::clipboard()->setText("x");
    emit menu->aboutToShow();
    for (const char* n : {"miUndo", "miCut", "miCopy", "miPaste"})
        EXPECT_TRUE(window->Menus().Item(n)->isEnabled()) << n;
}

TEST_F(MainWindowTest, HomeViewHelpAndAbout) {
    Show();
    auto* home = window->findChild<QTextBrowser*>("HomePage");
    ASSERT_NE(home, nullptr);
    EXPECT_TRUE(home->toPlainText().contains("Welcome to Tarvik")) << home->toPlainText().toStdString();
    QString browsed;
    window->Hooks().browse = [&](const QString& a) { browsed = a; };
    // Contents hands the browse hook the path of the bundled help index, and that file exists.
    window->Menus().Item("miContents")->trigger();
    EXPECT_TRUE(browsed.endsWith("Help/index.html"));
    EXPECT_TRUE(QFileInfo::exists(browsed));
    QString title;
    // The About dialog runs through the runner, which only reads its title and accepts.
    window->SetDialogRunner([&](QDialog& d) {
        title = d.windowTitle();
        return int(QDialog::Accepted);
    });
    window->Menus().Item("miAbout")->trigger();
    EXPECT_EQ(title, "About Tarvik");
}

TEST(Panoview, FivePagesABodyPageWithPreviousAndNext) {
    QTemporaryDir folder;
    QList<PanoviewPages::Entry> entries;
    // Seven entries, each title holding a byte outside ASCII.
    for (int i = 1; i <= 7; ++i)
        entries.append({"file:///tmp/x/p" + QByteArray::number(i) + ".html", "Title \xe9 " + QByteArray::number(i)});
    // Writes the frame page and its body pages into the folder and returns the frame page's path.
    const QString frame = PanoviewPages::Write(folder.path(), entries, "/skins/Default");
    ASSERT_EQ(frame, folder.filePath("panoview.htm"));
    QFile f(frame);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray frames = f.readAll();
    EXPECT_TRUE(frames.contains("ROWS=\"60,*\"") && frames.contains("COLS=\"130,*\"") &&
                frames.contains("SRC=\"pvbody1.htm\"") && frames.contains("Panoview requires a frame capable browser."));
    // Five entries per body page: seven entries give pvbody1 and pvbody2, and no third page.
    EXPECT_TRUE(QFileInfo::exists(folder.filePath("pvbody2.htm")));
    EXPECT_FALSE(QFileInfo::exists(folder.filePath("pvbody3.htm")));

    const QByteArray first = PanoviewPages::BodyPage(entries, 1, "/skins/Default");
    // The first page shows entries 1 to 5, one row each. Titles are numbered and copied byte for
    // byte, and only a link to the next page appears.
    EXPECT_EQ(first.count("BGCOLOR=\"#66CCCC\" HEIGHT=\"30\""), 5);
    EXPECT_TRUE(first.contains("TARGET=\"_none\">1.  Title \xe9 1</A>")); // the title's bytes as they were
    EXPECT_TRUE(first.contains("pvbody2.htm") && first.contains("next.jpg"));
    EXPECT_FALSE(first.contains("previous.jpg"));
    const QByteArray second = PanoviewPages::BodyPage(entries, 2, "/skins/Default");
    // The second page holds entries 6 and 7 and links back only to the first page.
    EXPECT_EQ(second.count("HEIGHT=\"30\""), 2);
    EXPECT_TRUE(second.contains("6.  Title"));
    EXPECT_TRUE(second.contains("pvbody1.htm") && second.contains("previous.jpg"));
    EXPECT_FALSE(second.contains("next.jpg"));
}

TEST_F(MainWindowTest, MinimisingShowsTheDropZoneAndRestoringReleasesIt) {
    Show();
    QStringList calls;
    window->Hooks().showDropZone = [&] { calls << "show"; };
    window->Hooks().hideDropZone = [&] { calls << "hide"; };
    // Events are processed after each state change so the window handles the change before the
    // next step. Minimising shows the drop zone and restoring hides it.
    window->setWindowState(Qt::WindowMinimized);
    QCoreApplication::processEvents();
    window->setWindowState(Qt::WindowNoState);
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, QStringList({"show", "hide"}));
}

TEST_F(MainWindowTest, ARightButtonDropOffersTheProfiles) {
    Show();
    window->Tasks().StopScheduler();
    // A right-button drop fills popRightDrop and shows it. mid(1) skips Custom, which is never
    // offered here.
    window->DropItems({"http://127.0.0.1:1/right/"}, true);
    QMenu* menu = window->Menus().popRightDrop;
    const QStringList captions = Captions(menu);
    const QStringList profiles = window->ProfileChoices().mid(1);
    // The hidden placeholder, one item per profile, then the wizard, a separator and Cancel.
    EXPECT_EQ(captions.mid(1, profiles.size()), profiles);
    EXPECT_EQ(captions.mid(1 + profiles.size()), QStringList({"&Tarvik using Wizard...", "-", "&Cancel"}));
    // Closes the menu the drop showed before triggering an item directly.
    menu->hide();
    // The offset of 1 skips the hidden placeholder. Choosing Whole Site makes one task.
    menu->actions()[1 + profiles.indexOf("Whole Site")]->trigger();
    EXPECT_EQ(TaskFiles().size(), 1);
    // A second drop does not repeat the profile items.
    window->DropItems({"http://127.0.0.1:1/again/"}, true);
    // The profile items are not added again, so the caption count is unchanged.
    EXPECT_EQ(Captions(menu).size(), captions.size());
    menu->hide();
}

TEST_F(MainWindowTest, ASecondClickOnBrowseTogglesTheLeftPane) {
    Show();
    auto* views = window->findChild<QTabWidget*>("PageControl");
    auto* left = window->findChild<QTabWidget*>("pcZips");
    // Properties shows the left pane and Browse keeps it shown. A click on the Browse tab while
    // Browse is already current toggles the pane.
    window->ShowView(TFormTarvik::View::Properties);
    window->ShowView(TFormTarvik::View::Browse);
    emit views->tabBarClicked(int(TFormTarvik::View::Browse));
    EXPECT_FALSE(left->isVisible());
    emit views->tabBarClicked(int(TFormTarvik::View::Browse));
    EXPECT_TRUE(left->isVisible());
    // Tasks hides the pane. Clicking Browse from there switches views without toggling, so the
    // pane stays hidden.
    window->ShowView(TFormTarvik::View::Tasks);
    emit views->tabBarClicked(int(TFormTarvik::View::Browse)); // first click only switches
    EXPECT_FALSE(left->isVisible());
}

// Each view names itself in the label above the panes; the views that do not work on archives
// take the left pane's room, Properties gives it back and Browse keeps it as it was.
TEST_F(MainWindowTest, TheViewLabelAndTheLeftPaneFollowTheViewShown) {
    using View = TFormTarvik::View;
    Show();
    auto* label = window->findChild<QLabel*>("lblView");
    auto* left = window->findChild<QTabWidget*>("pcZips");
    // A task made only for its name, which the Explore label reads through CurrentTask.
    TTKTask task(app());
    task.TaskName = "Nightly news";
    struct Case {
        View view;
        int leftTab;
        TTKTask* current;
        const char* label;
        bool leftShown;
    } const cases[] = {
        {View::Home, 0, nullptr, " Tarvik Home", false},
        {View::Browse, 0, nullptr, " Browse - Zip Files", false},
        {View::Properties, 0, nullptr, " Zip Properties", true},
        {View::Browse, 2, nullptr, " Browse - Personal Web", true},
        {View::Tasks, 2, nullptr, " Tasks", false},
        {View::Sockets, 1, nullptr, " Connections", false},
        {View::Explore, 0, nullptr, " Exploring Task: ", false},
        {View::Properties, 1, nullptr, " Zip Properties", true},
        {View::Explore, 0, &task, " Exploring Task: Nightly news", false},
        {View::Browse, 1, &task, " Browse - Zip Files", false},
        {View::Home, 0, &task, " Tarvik Home", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case sets the current task and the left tab before switching, since the label reads
        // both. Traced: Browse after Home keeps the pane hidden, Browse after Properties keeps it
        // shown, tab 2 names the Personal Web, and Explore without a task ends in an empty name.
        app().CurrentTask = c.current;
        left->setCurrentIndex(c.leftTab);
        window->ShowView(c.view);
        EXPECT_EQ(label->text(), c.label);
        EXPECT_EQ(left->isVisible(), c.leftShown);
    }

    // Switching the left pane's tab while browsing renames the browsed source, elsewhere not.
    window->ShowView(View::Properties);
    window->ShowView(View::Browse);
    // While browsing, changing the left tab updates the label at once. Under Properties the label
    // does not change.
    left->setCurrentIndex(2);
    EXPECT_EQ(label->text(), " Browse - Personal Web");
    left->setCurrentIndex(0);
    EXPECT_EQ(label->text(), " Browse - Zip Files");
    window->ShowView(View::Properties);
    left->setCurrentIndex(2);
    EXPECT_EQ(label->text(), " Zip Properties");

    // A task becoming current while the Explore view is shown is named at once.
    app().CurrentTask = nullptr;
    window->ShowView(View::Explore);
    app().CurrentTask = &task;
    // The label follows the signal. Setting CurrentTask alone does not rename it.
    emit app().currentTaskChanged(&task);
    EXPECT_EQ(label->text(), " Exploring Task: Nightly news");
}

// Every task editor the window opens offers the recent addresses, whichever command opened it.
TEST_F(MainWindowTest, TheTaskEditorOffersTheRecentAddresses) {
    Show();
    window->Tasks().StopScheduler();
    const QStringList recent = {"http://127.0.0.1:1/newer/", "http://127.0.0.1:1/older/"};
    QStringList offered;
    int opened = 0;
    // Counts only dialogs that have an address box, records that box's items and cancels, so no
    // command creates a task.
    window->Scheduler()->setDialogRunner([&](QDialog& dialog) {
        if (auto* box = dialog.findChild<QComboBox*>("cmbURL")) {
            ++opened;
            offered.clear();
            for (int i = 0; i < box->count(); ++i)
                offered.append(box->itemText(i));
        }
        return int(QDialog::Rejected);
    });
    const QString taskFile = root.path() + "/Handed.tkt";
    QFile f(taskFile);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // A minimal task file with a Task section, a name and an address, separated by CRLF lines.
    f.write("[Task]\r\nTask Name=Handed\r\nURL=http://127.0.0.1:1/handed/\r\n");
    f.close();
    const struct {
        const char* command;
        std::function<void()> run;
    } commands[] = {
        {"File, New, Download Task", [&] { window->Menus().Item("miNewTarvik")->trigger(); }},
        {"Go's New Download Task", [&] { window->Menus().Item("pmiGoNewDownloadTask")->trigger(); }},
        {"New Personal Intranet Website", [&] { window->Menus().Item("pmiNewIntranet")->trigger(); }},
        {"Go with Custom",
         [&] {
             SetProfile("Custom");
             window->Go();
         }},
        {"the task list's New", [&] { window->Scheduler()->findChild<QAction*>("pmiNew")->trigger(); }},
        {"a handed-over task file", [&] { window->Param(taskFile); }},
    };
    for (const auto& c : commands) {
        opened = 0;
        // The commands that make a task add its address afterwards: the list is set again.
        for (const QString& url : QStringList(recent.crbegin(), recent.crend()))
            window->RecentURLs().Add(url);
        // The typed address is removed each time, so an offered list equal to recent shows that
        // the editor is filled before the command adds the typed address.
        window->RecentURLs().Remove("http://127.0.0.1:1/typed/");
        SetAddress("http://127.0.0.1:1/typed/");
        c.run();
        ASSERT_EQ(opened, 1) << c.command;
        EXPECT_EQ(offered, recent) << c.command;
    }
}

// The tray's menu works on the window: the add-to-zip tick follows the tool bar's button both
// ways, Paste URL makes a task, Options opens the dialog, Restore and a click on the icon bring
// the minimised window back, Exit closes it.
TEST_F(MainWindowTest, TheTrayMenuAndIconActOnTheWindow) {
    int options = 0;
    // The comma expression counts the call and then returns false.
    window->Hooks().showOptions = [&] { return ++options, false; };
    Show();
    window->Tasks().StopScheduler();
    MainMenus& m = window->Menus();
    // The tray uses the window's main popup as its context menu and shows the window title as its
    // tooltip.
    QSystemTrayIcon* tray = MainTray::Create(*window, m.popMain);
    EXPECT_EQ(tray->contextMenu(), m.popMain);
    EXPECT_EQ(tray->toolTip(), "Tarvik 2.50");

    auto* button = window->findChild<QToolButton*>("btnAddToSelectedZip");
    QAction* add = m.Item("pmiAddToCurrentZip");
    // Each trigger of the tray item flips it. The tool bar button follows it, and a click on the
    // button ticks the item again.
    for (const bool on : {true, false}) {
        add->trigger();
        EXPECT_EQ(button->isChecked(), on);
        EXPECT_EQ(add->isChecked(), on);
    }
    button->click();
    EXPECT_TRUE(add->isChecked());

    int edited = 0;
    window->Hooks().editNewTask = [&](TTKTask& task) {
        ++edited;
        EXPECT_EQ(task.URL, "http://127.0.0.1:1/tray/");
        return false;
    };
    QApplication::clipboard()->setText("127.0.0.1:1/tray/");
    // Paste URL from the tray normalises the clipboard address the same way as the main menu and
    // opens the editor once.
    m.Item("pmiPasteURL")->trigger();
    EXPECT_EQ(edited, 1);
    m.Item("pmiOptions")->trigger();
    EXPECT_EQ(options, 1);

    // Each way back is tried from a freshly minimised window: the Restore item, a double-click and
    // a single click on the icon.
    for (const auto& bringBack : std::initializer_list<std::function<void()>>{
             [&] { m.Item("pmiRestore")->trigger(); },
             [&] { emit tray->activated(QSystemTrayIcon::DoubleClick); },
             [&] { emit tray->activated(QSystemTrayIcon::Trigger); }}) {
        window->showMinimized();
        QCoreApplication::processEvents();
        ASSERT_TRUE(window->isMinimized());
        bringBack();
        QCoreApplication::processEvents();
        EXPECT_FALSE(window->isMinimized());
    }
    // Exit closes the window, which leaves it hidden.
    m.Item("pmiExit")->trigger();
    EXPECT_FALSE(window->isVisible());
}

// The Options dialog's Clear buttons empty the recent lists at once: the address box's list and
// the "&Reopen" sub-menu go with them, while the dialog is still open.
TEST_F(MainWindowTest, ClearingTheRecentListsInTheOptionsEmptiesTheirMenus) {
    SettingsWindows::Host(*window);
    Show();
    const QString archive = root.path() + "/kept.zip";
    QFile(archive).open(QIODevice::WriteOnly);
    window->AddRecentArchive(archive);
    window->RecentURLs().Add("http://127.0.0.1:1/recent/");
    // Saved, then reloaded, so the address box shows the stored address as its single item.
    window->RecentURLs().Save();
    window->ReloadRecentLists();
    QComboBox* address = window->AddressBox();
    ASSERT_EQ(address->count(), 1);
    ASSERT_NE(window->findChild<QMenu*>("miReopen"), nullptr);

    QStringList seen;
    window->SetDialogRunner([&](QDialog& dialog) {
        // Each Clear asks for confirmation, and a queued Yes answers it. The state is read right
        // after each click, while the dialog is still running.
        for (const char* clear : {"btnURLHistoryClear", "btnFileHistoryClear"}) {
            messages.answerNext(MessageButton::Yes);
            dialog.findChild<QPushButton*>(clear)->click();
            seen << QString("%1: %2 addresses, %3")
                        .arg(clear)
                        .arg(address->count())
                        .arg(window->findChild<QMenu*>("miReopen") ? "Reopen" : "no Reopen");
        }
        return int(QDialog::Rejected);
    });
    window->Menus().Item("miPreferences")->trigger();
    // Clearing addresses empties the address box but leaves Reopen. Clearing files then removes
    // the Reopen sub-menu.
    EXPECT_EQ(seen, QStringList({"btnURLHistoryClear: 0 addresses, Reopen",
                                 "btnFileHistoryClear: 0 addresses, no Reopen"}));
    EXPECT_TRUE(window->RecentURLs().Items().isEmpty());
    EXPECT_TRUE(window->RecentFiles().Items().isEmpty());
}

// Each item of the zip pane's sub-menu sets its own orientation and stays the one ticked, also
// when it is chosen again.
TEST_F(MainWindowTest, ZipPaneOrientationFollowsTheChosenItem) {
    Show();
    auto* splitter = window->findChild<QSplitter*>("Splitter");
    MainMenus& m = window->Menus();
    const struct {
        const char* item;
        Qt::Orientation orientation;
    } steps[] = {{"miSplitVertically", Qt::Horizontal},
                 {"miSplitHorizontally", Qt::Vertical},
                 {"miSplitHorizontally", Qt::Vertical},
                 {"miSplitVertically", Qt::Horizontal},
                 {"miSplitVertically", Qt::Horizontal}};
    for (const auto& s : steps) {
        m.Item(s.item)->trigger();
        EXPECT_EQ(splitter->orientation(), s.orientation) << s.item;
        EXPECT_TRUE(m.Item(s.item)->isChecked()) << s.item;
    }
}
