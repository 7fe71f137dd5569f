/*
 * Drives the main window with its hosted archive views through whole user paths. The fixture
 * builds an engine over a fresh temporary root, with a scripted message sink, and creates the
 * window on it. It then hosts the archive views, keeps their ZipCommands and records browse
 * requests instead of opening them. Tests build real archives with TXceedZip from files written
 * under work/. They act through the command line, menu items, focus, drops and dialogs answered by
 * RunDialog lambdas. One test runs a real zip task against a local nginx server.
 */
#include "archive/TXceedZip.h"
#include "engine/archives/ZipArchives.h"
#include "engine/documents/TTKApp.h"
#include "engine/documents/TTKTask.h"
#include "engine/documents/TempFiles.h"
#include "engine/run/EngineContext.h"
#include "engine/run/TarvikEngine.h"
#include "pages/LocalLocation.h"
#include "platform/MessageSink.h"
#include "schedule/TaskList.h"
#include "ui/archives/TFormDropBar.h"
#include "ui/archives/TFormZip.h"
#include "ui/archives/ZipCommands.h"
#include "ui/archives/ZipTreeModel.h"
#include "ui/archives/ZipTreeView.h"
#include "ui/main/ArchiveViews.h"
#include "ui/main/MainMenus.h"
#include "ui/main/TFormStatus.h"
#include "ui/main/TFormTarvik.h"
#include "ui/main/TMRUFileList.h"
#include "ui/tasks/TFormScheduler.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QUrl>
#include <gtest/gtest.h>

#include "support/NginxServer.h"
#include "support/WaitFor.h"

namespace {

// The main window with the archive views in their places, as the program builds it.
class ArchiveHostingTest : public ::testing::Test {
protected:
    // The engine is built first because the window takes it by reference. Its folders lie under
    // the temporary root, and its messages go to the scripted sink, so tests can queue answers
    // with answerNext and read the texts shown afterwards.
    ArchiveHostingTest() {
        EngineContext::Options options;
        options.folders = AppFolders::under(root.path());
        options.messages = &messages;
        engine = std::make_unique<EngineContext>(options);
        window = std::make_unique<TFormTarvik>(*engine);
        window->Tasks().StopScheduler();
        // Only the hosted Commands are kept. Tests replace zip->RunDialog to fill in a dialog and
        // return Accepted or Rejected without running it modally.
        zip = ArchiveViews::Host(*window).Commands;
        // Addresses the window would open are appended to browsed, which tests assert on or wait
        // for.
        window->Hooks().browse = [this](const QString& address) { browsed << address; };
    }
    // The window goes first, while browsed still exists. Members are destroyed after this body,
    // and browsed, declared last, would otherwise go before the window whose browse hook writes to
    // it.
    ~ArchiveHostingTest() override { window.reset(); }

    TTKApp& app() { return engine->app(); }
    ZipArchives& archives() { return window->Engine().Archives(); }
    // Two passes of processEvents: events posted while the first batch is handled, such as those
    // from showing and activating, are delivered by the second.
    void Show() {
        window->resize(900, 600);
        window->show();
        QApplication::setActiveWindow(window.get());
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    // With no argument this gives the work folder itself with a trailing slash; work("a.txt")
    // gives root/work/a.txt.
    QString work(const QString& relative = {}) const { return root.path() + "/work/" + relative; }

    // An archive made by the zip component, entries named as given.
    QString makeArchive(const QString& path, const QMap<QString, QByteArray>& files) {
        const QString source = work("src-" + QFileInfo(path).fileName() + "/");
        for (auto it = files.begin(); it != files.end(); ++it) {
            // Keys may hold folders, as "img/dot.gif" does, so each file's parent folder is made
            // first.
            QDir().mkpath(QFileInfo(source + it.key()).absolutePath());
            QFile f(source + it.key());
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(it.value());
        }
        QDir().mkpath(QFileInfo(path).absolutePath());
        TXceedZip component;
        component.ProcessEvents = false;
        component.ZipFileName = path;
        component.BaseDirectory = source;
        component.FilesToProcess = files.keys();
        EXPECT_EQ(component.AddFiles(0), 0);
        return path;
    }

    // These lookups go by object name, so renaming a widget or menu item in the window breaks the
    // helpers.
    QTreeView* tree() const { return window->findChild<QTreeView*>("tvZip"); }
    QTreeView* list() const { return window->findChild<QTreeView*>("lvZip"); }
    QTreeView* pages() const { return window->findChild<QTreeView*>("tvPages"); }
    QTabWidget* leftPane() const { return window->findChild<QTabWidget*>("pcZips"); }
    bool enabled(const char* item) const { return window->Menus().Item(item)->isEnabled(); }
    QString statusLine() const { return window->StatusWindow()->StatusLine()->text(); }

    QTemporaryDir root;
    ScriptedMessageSink messages;
    std::unique_ptr<EngineContext> engine;
    std::unique_ptr<TFormTarvik> window;
    ZipCommands* zip = nullptr;
    QStringList browsed;
};

TEST_F(ArchiveHostingTest, TheViewsSitInTheirTabsAndAZipArgumentOpensAndSelectsTheArchive) {
    const QString path =
        makeArchive(work("site.zip"), {{"index.htm", "<p>home</p>"}, {"img/dot.gif", "GIF89a"}});
    EXPECT_EQ(leftPane()->widget(0), tree());
    EXPECT_EQ(leftPane()->widget(1), pages());
    EXPECT_EQ(leftPane()->tabText(0), "Zips");
    EXPECT_EQ(leftPane()->tabText(1), "Pages");
    EXPECT_EQ(window->ViewWidget(TFormTarvik::View::Properties), zip->Properties());
    // Nothing selected: nothing to add future downloads to.
    EXPECT_FALSE(window->findChild<QToolButton*>("btnAddToSelectedZip")->isEnabled());

    window->SetCommandLine({path});
    // The pane is moved to a third tab before showing. The later check that it sits on tab 0
    // therefore shows that opening the argument brought the Zips tab back.
    leftPane()->setCurrentIndex(2);
    Show();
    ASSERT_NE(archives().SelectedZip(), nullptr);
    EXPECT_EQ(archives().SelectedZip()->ZipPath, path);
    EXPECT_EQ(tree()->currentIndex().data().toString(), "site.zip");
    EXPECT_EQ(leftPane()->currentIndex(), 0);
    EXPECT_EQ(window->CurrentView(), TFormTarvik::View::Properties);
    // Both entries appear in the entry list, while the pages tree is expected to hold one row.
    EXPECT_EQ(list()->model()->rowCount(), 2);
    EXPECT_EQ(pages()->model()->rowCount(), 1);
    EXPECT_TRUE(window->findChild<QToolButton*>("btnAddToSelectedZip")->isEnabled());
    // The opened archive joins the recent archives and the "&Reopen" menu.
    EXPECT_EQ(window->RecentFiles().Items(), QStringList({path}));
    auto* reopen = window->findChild<QMenu*>("miReopen");
    ASSERT_NE(reopen, nullptr);
    // Recent archives are numbered with an accelerator, so the first reads "&1 " followed by the
    // full path.
    EXPECT_EQ(reopen->actions().value(0)->text(), "&1 " + path);
}

TEST_F(ArchiveHostingTest, ArchiveItemsFollowTheSelectionAndTheFocusAndRunTheCommands) {
    const QString path = makeArchive(work("menu.zip"), {{"a.htm", "aaaa"}, {"b.htm", "bbbbbbbb"}});
    Show();
    const char* const items[] = {"miClose",     "miZipClose", "miZipAdd",
                                 "miZipDelete", "miZipUnzip", "miZipRename"};
    for (const char* item : items)
        EXPECT_FALSE(enabled(item)) << item;
    EXPECT_TRUE(enabled("miOpen"));
    EXPECT_TRUE(enabled("miNewFileZip"));

    // The archive is opened after showing. The items stay off until the archive tree or the entry
    // list has the focus.
    window->Param(path);
    // An archive selected but the focus elsewhere: still disabled.
    window->AddressBox()->setFocus();
    QCoreApplication::processEvents();
    for (const char* item : items)
        EXPECT_FALSE(enabled(item)) << item;
    // The focus in the archive tree, then in the entry list: enabled.
    tree()->setFocus();
    QCoreApplication::processEvents();
    for (const char* item : items)
        EXPECT_TRUE(enabled(item)) << item;
    list()->setFocus();
    QCoreApplication::processEvents();
    EXPECT_TRUE(enabled("miZipDelete"));

    // Choosing both rows reports their totals in the status line.
    list()->selectAll();
    // The 12 in the status line is the total size of the two entries: 4 bytes of a.htm plus 8 of
    // b.htm.
    QTest::keyClick(list(), Qt::Key_End, Qt::ShiftModifier);
    EXPECT_TRUE(statusLine().startsWith("Selected 2 files  12 / ")) << statusLine().toStdString();

    // "&Unzip..." of the whole archive goes through the Unzip dialog into its folder.
    const QString target = work("out/");
    QDir().mkpath(target);
    // The dialog is filled in and accepted without being shown, so the extraction runs straight
    // into target.
    zip->RunDialog = [&](QDialog& dialog) {
        dialog.findChild<QLineEdit*>("edExtractTo")->setText(target);
        dialog.accept();
        return int(QDialog::Accepted);
    };
    // The focus goes back to the archive tree, so the command works on the whole archive rather
    // than on the rows chosen in the list.
    tree()->setFocus();
    window->Menus().Item("miZipUnzip")->trigger();
    EXPECT_TRUE(QFile::exists(target + "b.htm"));

    // "&Close" in the File menu closes it; with nothing selected the items go off again.
    window->Menus().Item("miClose")->trigger();
    EXPECT_EQ(archives().SelectedZip(), nullptr);
    EXPECT_EQ(tree()->model()->rowCount(), 0);
    for (const char* item : items)
        EXPECT_FALSE(enabled(item)) << item;
    EXPECT_FALSE(window->findChild<QToolButton*>("btnAddToSelectedZip")->isEnabled());
}

TEST_F(ArchiveHostingTest, TheTaskListsBrowseOfAZipTaskExtractsItsArchiveAndShowsTheStartPage) {
    Show();
    // The address on port 1 only names the task and its local paths. The archive at the task's
    // Destination is built by the test, not downloaded.
    const QByteArray url = "http://127.0.0.1:1/site/index.html";
    window->SetSaveMode(0);
    window->FillProfiles();
    window->ProfileBox()->setCurrentIndex(window->ProfileBox()->findText("Whole Site"));
    window->AddressBox()->setEditText(QString::fromLatin1(url));
    window->Go();
    ASSERT_EQ(window->Tasks().RowCount(), 1);
    TTKTask* task = window->Tasks().TaskAt(0);
    ASSERT_FALSE(task->IntranetMode);
    // The start page's path inside the archive is derived from the URL, so the entry name matches
    // what browsing looks for.
    const QString relative = LocalLocation::OfURL(url).RelativePath();
    makeArchive(task->Destination, {{relative, "<p>start</p>"}, {"127.0.0.1_1/site/other.htm", "<p>o</p>"}});

    window->Scheduler()->SelectTask(task);
    window->Scheduler()->Browse(TFormScheduler::BrowseVia::OfflineBrowser);
    // The archive was opened and extracted for browsing, and the browser shows its start page.
    ASSERT_NE(archives().SelectedZip(), nullptr);
    // The task's Destination is cleaned before comparing, since the opened archive's path is
    // expected in cleaned form.
    EXPECT_EQ(archives().SelectedZip()->ZipPath, QDir::cleanPath(task->Destination));
    EXPECT_TRUE(archives().SelectedZip()->Extracted);
    ASSERT_EQ(browsed.size(), 1);
    // The start page is expected in the program's temporary folder at the same relative path it
    // has in the archive.
    EXPECT_EQ(browsed.first(), app().tempFiles().ProgramFolder() + relative);
    QFile page(browsed.first());
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    EXPECT_EQ(page.readAll(), "<p>start</p>");
}

TEST_F(ArchiveHostingTest, TheBrowseViewShowsTheChosenPageOfTheArchive) {
    // Of the three entries only the two .htm files are expected in the pages tree; x.txt is left
    // out.
    const QString path = makeArchive(work("pages.zip"),
                                     {{"one.htm", "<p>1</p>"}, {"sub/two.htm", "<p>2</p>"}, {"x.txt", "x"}});
    Show();
    window->Param(path);
    leftPane()->setCurrentIndex(1);
    ASSERT_EQ(pages()->model()->rowCount(), 2);
    // The user switching to the Browse view sees the page chosen in the pages tree.
    auto* views = window->findChild<QTabWidget*>("PageControl");
    // The tab-bar signal is emitted as a user's click would emit it, and the view is then switched
    // directly. The browse request arrives later, hence the wait.
    emit views->tabBarClicked(int(TFormTarvik::View::Browse));
    window->ShowView(TFormTarvik::View::Browse);
    ASSERT_TRUE(WaitFor([&] { return !browsed.isEmpty(); }));
    EXPECT_TRUE(QFile::exists(browsed.last())) << browsed.last().toStdString();
    const QString first = browsed.last();
    // Choosing the other page shows it.
    pages()->setFocus();
    pages()->setCurrentIndex(pages()->model()->index(1, 0));
    ASSERT_TRUE(WaitFor([&] { return browsed.last() != first; }));
    QFile page(browsed.last());
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    // The first page shown may be either one, so the expected body is picked from whichever was
    // shown first.
    EXPECT_EQ(page.readAll(), first.endsWith("one.htm") ? "<p>2</p>" : "<p>1</p>");
}

TEST_F(ArchiveHostingTest, SeveralDroppedFilesOpenTheWizardAndTheDropZoneHandsItsDropsOver) {
    Show();
    const QString a = work("a.txt"), b = work("b.txt");
    for (const QString& f : {a, b}) {
        QDir().mkpath(work());
        QFile file(f);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("text");
    }
    QString caption;
    // The wizard is rejected after its caption is read, so nothing is zipped.
    zip->RunDialog = [&](QDialog& dialog) {
        caption = dialog.windowTitle();
        return int(QDialog::Rejected);
    };
    window->DropItems({a, b}, false);
    EXPECT_EQ(caption, "File Zip Wizard - 2 files dropped.");

    // Minimised, the window leaves the drop zone; what is dropped there reaches the window.
    window->setWindowState(Qt::WindowMinimized);
    QCoreApplication::processEvents();
    // The lambda runs at once and returns the first top-level widget with the drop bar's object
    // name, or null.
    auto* zone = qobject_cast<TFormDropBar*>([] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "TFormDropBar")
                return w;
        return static_cast<QWidget*>(nullptr);
    }());
    ASSERT_NE(zone, nullptr);
    EXPECT_TRUE(zone->isVisible());
    QString asked;
    // Returning an empty optional answers the auto dialog without choosing a profile; only the
    // address it was asked with is kept.
    window->Hooks().autoDialog = [&](const QString& address, const QStringList&) {
        asked = address;
        return std::optional<QString>();
    };
    QMimeData link;
    link.setText("http://127.0.0.1:1/dropped/");
    // A drag-enter is sent before the drop, as in a real drag, so the zone can accept the action
    // first.
    QDragEnterEvent enter(QPoint(5, 1), Qt::CopyAction, &link, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(zone, &enter);
    QDropEvent drop(QPointF(5, 1), Qt::CopyAction, &link, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(zone, &drop);
    ASSERT_TRUE(WaitFor([&] { return !asked.isEmpty(); }));
    EXPECT_EQ(asked, "http://127.0.0.1:1/dropped/");

    // Restored, the zone goes.
    QPointer<TFormDropBar> gone(zone);
    window->setWindowState(Qt::WindowNoState);
    ASSERT_TRUE(WaitFor([&] { return gone.isNull(); }));
}

} // namespace

namespace {

// The tree below a node as "name[child,child]", in the order shown.
QString TreeText(const QAbstractItemModel& m, const QModelIndex& at = {}) {
    QStringList children;
    for (int row = 0; row < m.rowCount(at); ++row)
        children.append(TreeText(m, m.index(row, 0, at)));
    const QString own = at.isValid() ? at.data().toString() : QString();
    return children.isEmpty() ? own : own + "[" + children.join(",") + "]";
}

} // namespace

// A zip-mode task's archive appears in the tree when the task starts, and every file packed while
// it runs and at its end gets its node.
TEST_F(ArchiveHostingTest, AZipTasksArchiveGetsANodeForEveryPackedFile) {
    if (!NginxServer::Available())
        GTEST_SKIP() << "nginx is not installed";
    QTemporaryDir site;
    auto write = [&](const QString& name, const QByteArray& body) {
        QDir().mkpath(QFileInfo(site.path() + "/" + name).absolutePath());
        QFile f(site.path() + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(body);
    };
    write("index.html", "<html><head><title>Home</title></head><body><a href=\"a.html\">A</a>"
                        "<img src=\"slow/big.gif\"></body></html>");
    write("a.html", "<html><head><title>A</title></head><body>a</body></html>");
    // 32 KiB at the 16k rate limit set below takes about two seconds. This keeps the task running
    // while the test opens and clicks the host's node.
    write("slow/big.gif", QByteArray(32 * 1024, 'x'));
    NginxServer nginx(site.path(), "location /slow/ { limit_rate 16k; }");
    ASSERT_TRUE(nginx.started()) << nginx.error().toStdString();
    Show();
    window->SetSaveMode(0);
    window->FillProfiles();
    window->ProfileBox()->setCurrentIndex(window->ProfileBox()->findText("Whole Site"));
    window->AddressBox()->setEditText(QString::fromLatin1(nginx.url("/index.html")));
    window->Go();
    ASSERT_EQ(window->Tasks().RowCount(), 1);
    TTKTask* task = window->Tasks().TaskAt(0);
    // The Ok answer is queued before StartTask, ready for a message shown while the task starts.
    messages.answerNext(MessageButton::Ok);
    ASSERT_TRUE(window->Engine().Runner().StartTask(*task));
    ASSERT_TRUE(WaitFor([&] { return tree()->model()->rowCount() == 1; }));
    // The task list, shown by Go, stays in front when the task's archive is opened.
    EXPECT_EQ(window->CurrentView(), TFormTarvik::View::Tasks);
    // The user opens the host's folder and chooses it while the task runs.
    const QModelIndex top = tree()->model()->index(0, 0);
    // Up to 30 s is allowed for the host's node to appear under the archive, and the task must not
    // have finished zipping by then.
    ASSERT_TRUE(WaitFor([&] { return tree()->model()->rowCount(top) == 1; }, 30000));
    EXPECT_NE(task->Status, tsZipped);
    tree()->setFocus();
    const QModelIndex hostRow = tree()->model()->index(0, 0, top);
    tree()->expand(hostRow);
    // The host row is clicked at its centre, choosing it as a user would while the task still
    // runs.
    QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, tree()->visualRect(hostRow).center());
    ASSERT_TRUE(WaitFor([&] { return task->Status == tsZipped; }, 60000)) << "status " << task->Status;
    QCoreApplication::processEvents();
    // The host node joins the address and the port with "+". Page nodes show the file name, three
    // spaces and the page title in brackets.
    const QString host = "127.0.0.1+" + QString::number(nginx.port());
    EXPECT_TRUE(WaitFor(
        [&] {
            return TreeText(*tree()->model()) ==
                   "[Home.zip[" + host + "[index.html   (Home),a.html   (A),slow[big.gif]]]]";
        },
        2000))
        << TreeText(*tree()->model()).toStdString();
}

// Closing the window while a zip operation runs asks first: No keeps the window and the
// operation; Yes stops the operation and the window closes.
TEST_F(ArchiveHostingTest, ClosingDuringAZipOperationAsksToAbortIt) {
    QMap<QString, QByteArray> files;
    // 2000 files of 2048 bytes spread over 20 folders make the extraction long enough for a close
    // to arrive while it runs.
    for (int i = 0; i < 2000; ++i)
        files.insert(QString("d%1/f%2.txt").arg(i % 20).arg(i), QByteArray(2048, char('a' + i % 26)));
    const QString path = makeArchive(work("long.zip"), files);
    Show();
    window->Param(path);
    tree()->setFocus();
    auto unzipWhileClosing = [&](const QString& folder, MessageButton answer) {
        QDir().mkpath(folder);
        zip->RunDialog = [&](QDialog& dialog) {
            dialog.findChild<QLineEdit*>("edExtractTo")->setText(folder);
            dialog.accept();
            return int(QDialog::Accepted);
        };
        messages.answerNext(answer);
        // The close comes in while the extraction handles the window's events.
        QTimer::singleShot(0, window.get(), [&] { window->close(); });
        window->Menus().Item("miZipUnzip")->trigger();
        int extracted = 0;
        for (QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories); it.hasNext(); it.next())
            ++extracted;
        return extracted;
    };
    // Answering No lets all 2000 files be extracted and keeps the window. Answering Yes stops the
    // extraction early and closes the window.
    EXPECT_EQ(unzipWhileClosing(work("kept/"), MessageButton::No), 2000);
    EXPECT_EQ(messages.texts().value(messages.texts().size() - 1), "Abort the current zip operation?");
    EXPECT_TRUE(window->isVisible());
    EXPECT_LT(unzipWhileClosing(work("stopped/"), MessageButton::Yes), 2000);
    EXPECT_FALSE(window->isVisible());
}
