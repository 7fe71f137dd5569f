/*
 * Tests the explore form, which lists a task's queue. The fixture builds an intranet-mode task
 * from six queue items with preset saved and error counters and shows the form on it. Tests check
 * the columns, colours and images by state and mark, and each mark command's effect on state, mark
 * and result. They also cover toggling a mark by pressing its image, menu enabling and browsing a
 * copy or the live address. Throughout, item details must be loaded only while read and then
 * released.
 */
#include "RunViewFixture.h"

#include "ui/main/ExploreModel.h"
#include "ui/main/TFormExplore.h"

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

// Records each address given to open and reports success, so no browser starts.
class RecordingWeb final : public WebLauncher {
public:
    bool open(const QString& address) override {
        opened.append(address);
        return true;
    }
    QStringList opened;
};

// One queue item's URL, file type name, queue state, mark and stored download result.
struct ItemSpec {
    QByteArray url;
    const char* type;
    int state;
    int mark;
    QByteArray result;
};

// A small queue: a parsed page, a saved image, a failed page, an unmarked page, an image waiting
// for its update and a page waiting for download.
const ItemSpec kItems[] = {
    {"http://127.0.0.1/", "HTML", qsParsed, qmDownload, "200 OK"},
    {"http://127.0.0.1/a.gif", "Images", qsSaved, qmDownload, "200 OK"},
    {"http://127.0.0.1/b.htm", "HTML", qsError, qmDownload, "404 Not Found"},
    {"http://127.0.0.1/c.htm", "HTML", qsNone, qmNone, ""},
    {"http://127.0.0.1/d.gif", "Images", qsNone, qmUpdate, ""},
    {"http://127.0.0.1/e.htm", "HTML", qsNone, qmDownload, ""},
};

struct ExploreFixture : RunViewFixture {
    RecordingWeb web;
    std::unique_ptr<TTKTask> task;
    std::unique_ptr<TFormExplore> form;

    // The launcher is only used after the fixture is made.
    ExploreFixture() : RunViewFixture(&web) {
        task = NewTask();
        task->IntranetMode = true;
        task->Destination = root.path() + "/copy/";
        for (const ItemSpec& spec : kItems) {
            auto item = std::make_unique<TTKQItem>();
            item->URL = spec.url;
            item->FileType = FileTypeName(QLatin1String(spec.type));
            item->Mark = quint8(spec.mark);
            item->Result = spec.result;
            item->Title = "Title of " + spec.url;
            item->Referrer = "http://127.0.0.1/";
            // AddItem takes the item and returns the queued pointer. The state is then set through
            // the queue, not on the item.
            TTKQItem* added = task->Queue.AddItem(std::move(item));
            task->Queue.SetState(added, spec.state);
        }
        // The dispatcher counted the finished ones: two pages (one failed) and an image.
        task->PagesSaved = 2;
        task->PageErrors = 1;
        task->ResourcesSaved = 1;
        form = std::make_unique<TFormExplore>(*engine);
        form->resize(900, 300);
        form->SetExploreTask(task.get());
        form->show();
    }
    ~ExploreFixture() { form.reset(); }

    TTKQItem* Item(int n) const { return task->Queue.Item(n); }
    // State, mark and stored result of item n.
    QString Signature(int n) const {
        TTKQItem* item = Item(n);
        task->Queue.LoadDetails(item);
        const QString result = QString::fromLatin1(item->Result);
        TaskQueue::ReleaseDetails(item);
        return QString("%1/%2/%3").arg(item->State).arg(item->Mark).arg(result);
    }
    QStringList Signatures() const {
        QStringList all;
        for (int n = 0; n < int(std::size(kItems)); ++n)
            all << Signature(n);
        return all;
    }
    // The selection is cleared first, then whole rows are added, so earlier selections never carry
    // over.
    void Select(const QList<int>& rows) const {
        QTreeView* list = form->List();
        list->clearSelection();
        for (int row : rows)
            list->selectionModel()->select(list->model()->index(row, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    QString Cell(int row, int column) const { return form->List()->model()->index(row, column).data().toString(); }
};

} // namespace

TEST(ExploreForm, ListsTheQueueWithItsColumns) {
    ExploreFixture f;
    QAbstractItemModel* model = f.form->List()->model();
    ASSERT_EQ(model->rowCount(), 6);
    QStringList headers;
    for (int c = 0; c < model->columnCount(); ++c)
        headers << model->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(headers, QStringList({"Mark", "Status", "Title", "URL", "Type", "Size", "Last Modified",
                                    "Download Result", "Level", "Referrer"}));
    EXPECT_EQ(f.Cell(2, ExploreModel::colStatus), "Error");
    EXPECT_EQ(f.Cell(2, ExploreModel::colTitle), "Title of http://127.0.0.1/b.htm");
    EXPECT_EQ(f.Cell(2, ExploreModel::colURL), "http://127.0.0.1/b.htm");
    EXPECT_EQ(f.Cell(2, ExploreModel::colResult), "404 Not Found");
    EXPECT_EQ(f.Cell(2, ExploreModel::colReferrer), "http://127.0.0.1/");
    EXPECT_EQ(f.Cell(1, ExploreModel::colType), "Images");
    // Reading the texts leaves the item's details released.
    EXPECT_TRUE(f.Item(2)->URL.isEmpty());

    // Items the page worker adds appear in one batch.
    auto item = std::make_unique<TTKQItem>();
    item->URL = "http://127.0.0.1/new.htm";
    item->FileType = FileTypeName(QLatin1String("HTML"));
    f.task->Queue.AddItem(std::move(item));
    // The new row appears only after a wait, since added items reach the list in a batch.
    EXPECT_TRUE(QTest::qWaitFor([&] { return model->rowCount() == 7; }));
    EXPECT_EQ(f.Cell(6, ExploreModel::colURL), "http://127.0.0.1/new.htm");

    // Another current task replaces the list; none empties it.
    auto other = f.NewTask("Other");
    emit f.app().currentTaskChanged(other.get());
    EXPECT_EQ(model->rowCount(), 0);
    EXPECT_EQ(other->ExploreList, &f.form->Model());
    EXPECT_EQ(f.task->ExploreList, nullptr);
    emit f.app().currentTaskChanged(nullptr);
    EXPECT_EQ(f.form->ExploreTask(), nullptr);
}

TEST(ExploreForm, ColoursAndImagesFollowTheState) {
    struct Case {
        int state;
        int mark;
        QColor colour;
        int image;
    };
    // Each case pairs a state with its text colour, and a state with a mark with the image index
    // shown for it.
    const Case cases[] = {
        {qsNone, qmNone, QColor("#808080"), 0},      {qsNone, qmMap, QColor("#808080"), 2},
        {qsDownloading, qmDownload, QColor("#008000"), 1}, {qsUpdating, qmUpdate, QColor("#008000"), 3},
        {qsError, qmDownload, QColor("#FF0000"), 4},  {qsUpdated, qmUpdate, QColor("#800000"), 5},
        {qsSaved, qmDownload, QColor("#000080"), 5},  {qsParsed, qmMap, QColor("#000080"), 5},
    };
    for (const Case& c : cases) {
        TTKQItem item;
        item.State = quint8(c.state);
        item.Mark = quint8(c.mark);
        EXPECT_EQ(ExploreModel::StateColour(c.state), c.colour) << c.state;
        EXPECT_EQ(ExploreModel::ImageIndex(item), c.image) << c.state << "/" << c.mark;
    }
    ExploreFixture f;
    // Row 2 is the failed page, so its URL column is drawn red.
    EXPECT_EQ(f.form->List()->model()->index(2, 3).data(Qt::ForegroundRole).value<QColor>(), QColor("#FF0000"));
    EXPECT_FALSE(f.form->List()->model()->index(2, 0).data(Qt::DecorationRole).value<QIcon>().isNull());
}

TEST(ExploreForm, MarkCommands) {
    using Command = void (TFormExplore::*)();
    struct Case {
        const char* what;
        Command command;
        QStringList after;
        bool saved;
    };
    // Selected commands work on rows 0 (parsed page), 1 (saved image) and 5 (waiting page).
    const QStringList before = {"10/1/200 OK", "5/1/200 OK", "3/1/404 Not Found", "0/0/", "0/3/", "0/1/"};
    // The saved flag is whether the task's OnChange is emitted once. The update and map commands
    // on a selection are expected to change items without it. Map selected leaves row 1, the
    // image, unchanged.
    const Case cases[] = {
        {"download selected", &TFormExplore::MarkDownloadSelected,
         {"0/1/", "0/1/", "3/1/404 Not Found", "0/0/", "0/3/", "0/1/"}, true},
        {"download all", &TFormExplore::MarkDownloadAll, {"0/1/", "0/1/", "0/1/", "0/1/", "0/1/", "0/1/"}, true},
        {"download all errors", &TFormExplore::MarkDownloadAllErrors,
         {"10/1/200 OK", "5/1/200 OK", "0/1/404 Not Found", "0/0/", "0/3/", "0/1/"}, true},
        {"download all unmarked", &TFormExplore::MarkDownloadAllUnmarked,
         {"10/1/200 OK", "5/1/200 OK", "3/1/404 Not Found", "0/1/", "0/3/", "0/1/"}, true},
        {"update selected", &TFormExplore::MarkUpdateSelected,
         {"0/3/200 OK", "0/3/200 OK", "3/1/404 Not Found", "0/0/", "0/3/", "0/1/"}, false},
        {"update all", &TFormExplore::MarkUpdateAll,
         {"0/3/200 OK", "0/3/200 OK", "3/1/404 Not Found", "0/0/", "0/3/", "0/1/"}, true},
        {"map selected", &TFormExplore::MarkMapSelected,
         {"0/2/200 OK", "5/1/200 OK", "3/1/404 Not Found", "0/0/", "0/3/", "0/2/"}, false},
        {"map all", &TFormExplore::MarkMapAll,
         {"0/2/200 OK", "5/1/200 OK", "0/2/404 Not Found", "0/2/", "0/3/", "0/2/"}, true},
        {"unmark selected", &TFormExplore::UnmarkSelected,
         {"10/1/200 OK", "5/1/200 OK", "3/1/404 Not Found", "0/0/", "0/3/", "0/0/"}, true},
        {"unmark all", &TFormExplore::UnmarkAll,
         {"10/1/200 OK", "5/1/200 OK", "3/1/404 Not Found", "0/0/", "0/0/", "0/0/"}, true},
    };
    for (const Case& c : cases) {
        ExploreFixture f;
        ASSERT_EQ(f.Signatures(), before);
        f.Select({0, 1, 5});
        QSignalSpy saves(f.task.get(), &TTKTask::OnChange);
        (f.form.get()->*c.command)();
        EXPECT_EQ(f.Signatures(), c.after) << c.what;
        EXPECT_EQ(saves.size(), c.saved ? 1 : 0) << c.what;
        // The rows show the change.
        EXPECT_TRUE(QTest::qWaitFor([&] {
            return f.Cell(0, ExploreModel::colStatus) == TTKQItem::StateText(f.Item(0)->State);
        })) << c.what;
        // A command that reads items must release each one again, leaving its URL empty.
        for (int n = 0; n < 6; ++n)
            EXPECT_TRUE(f.Item(n)->URL.isEmpty()) << c.what << " leaves item " << n << " loaded";
    }

    // Waiting again takes finished items out of the counters.
    ExploreFixture f;
    EXPECT_EQ(f.task->PagesSaved, 2);
    EXPECT_EQ(f.task->PageErrors, 1);
    EXPECT_EQ(f.task->ResourcesSaved, 1);
    f.form->MarkDownloadAll();
    // All three finished items are set waiting again, so every counter drops to 0.
    EXPECT_EQ(f.task->PagesSaved, 0);
    EXPECT_EQ(f.task->PageErrors, 0);
    EXPECT_EQ(f.task->ResourcesSaved, 0);
}

TEST(ExploreForm, PressOnTheMarkImageTogglesAWaitingItem) {
    ExploreFixture f;
    QTreeView* list = f.form->List();
    auto press = [&](int row) {
        // Press and release are sent separately on the Mark column, the way a toggle by press is
        // seen.
        const QRect cell = list->visualRect(list->model()->index(row, ExploreModel::colMark));
        QTest::mousePress(list->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, cell.center());
    };
    struct Case {
        int row;
        int markAfter;
    };
    // 3: unmarked page -> 1; 5: marked page -> 0; 4: update mark stays; 0 and 2: not waiting.
    for (const Case& c : {Case{3, qmDownload}, Case{5, qmNone}, Case{4, qmUpdate}, Case{0, qmDownload},
                          Case{2, qmDownload}}) {
        press(c.row);
        EXPECT_EQ(f.Item(c.row)->Mark, c.markAfter) << c.row;
    }
    // Twice is back to where it was; the press on another column changes nothing.
    press(3);
    EXPECT_EQ(f.Item(3)->Mark, qmNone);
    const QRect url = list->visualRect(list->model()->index(3, ExploreModel::colURL));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, url.center());
    EXPECT_EQ(f.Item(3)->Mark, qmNone);
}

TEST(ExploreForm, MenuNeedsASelectedRow) {
    ExploreFixture f;
    QMenu* download = f.form->findChild<QMenu*>("pmiDownload");
    QMenu* browse = f.form->findChild<QMenu*>("pmiBrowse");
    ASSERT_NE(download, nullptr);
    EXPECT_FALSE(download->menuAction()->isEnabled());
    EXPECT_FALSE(browse->menuAction()->isEnabled());
    f.Select({2});
    EXPECT_TRUE(download->menuAction()->isEnabled());
    EXPECT_TRUE(browse->menuAction()->isEnabled());
    for (const char* name : {"pmiDownloadSelected", "pmiDownloadAll", "pmiDownloadAllErrors", "pmiDownloadAllUnmarked",
                             "pmiUpdateSelected", "pmiUpdateAll", "pmiMapSelected", "pmiMapAll", "pmiUnmarkSelected",
                             "pmiUnmarkAll", "pmiOfflineInternetExplorer", "pmiOfflineNetscapeNavigator",
                             "pmiOnlineInternetExplorer", "pmiOnlineNetscapeNavigator"})
        EXPECT_NE(f.form->findChild<QAction*>(name), nullptr) << name;
}

// Empty executable scripts named like browsers stand in PATH for installed ones. The guard puts
// the old PATH back when the test ends.
TEST(ExploreForm, BrowseOfflineAndOnline) {
    // A browser of our own on the PATH stands for the installed one.
    QTemporaryDir bin;
    for (const char* name : {"x-www-browser", "firefox-esr"}) {
        QFile program(bin.path() + "/" + name);
        ASSERT_TRUE(program.open(QIODevice::WriteOnly));
        program.write("#!/bin/sh\n");
        program.close();
        program.setPermissions(QFileDevice::ExeOwner | QFileDevice::ReadOwner);
    }
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", bin.path().toLocal8Bit());
    const auto restore = qScopeGuard([&] { qputenv("PATH", path); });
    ExploreFixture f;
    QStringList started;
    // Programs are recorded by file name and arguments instead of being started.
    f.form->SetProgramStarter([&](const QString& program, const QStringList& arguments) {
        started << QFileInfo(program).fileName() + " " + arguments.join(' ');
        return true;
    });

    // Nothing selected: nothing opens.
    f.form->Browse(TFormExplore::BrowseWith::DefaultBrowser);
    EXPECT_TRUE(f.web.opened.isEmpty());

    // A double click opens the copy's file in the default browser.
    QTreeView* list = f.form->List();
    const QRect cell = list->visualRect(list->model()->index(5, ExploreModel::colURL));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
    // A click selects row 5 before the double click opens its saved copy, at Destination plus host
    // and path.
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cell.center());
    ASSERT_EQ(f.web.opened.size(), 1);
    EXPECT_EQ(f.web.opened[0], f.task->Destination + "127.0.0.1/e.htm");
    EXPECT_TRUE(f.Item(5)->URL.isEmpty());

    f.form->Browse(TFormExplore::BrowseWith::OfflineNetscapeNavigator);
    ASSERT_EQ(started.size(), 1);
    EXPECT_EQ(started[0], "firefox-esr " + f.task->Destination + "127.0.0.1/e.htm");

    // Online, with the banners on: the frameset of the temporary folder holds the address.
    f.app().SetNoAds(false);
    f.form->Browse(TFormExplore::BrowseWith::OnlineInternetExplorer);
    const QString frameset = f.app().GetTempFolder() + "Tarvik.htm";
    ASSERT_EQ(started.size(), 2);
    EXPECT_EQ(started[1], "x-www-browser " + frameset);
    QFile page(frameset);
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    EXPECT_TRUE(page.readAll().contains("http://127.0.0.1/e.htm"));
    f.app().SetNoAds(true);
    f.form->Browse(TFormExplore::BrowseWith::OnlineInternetExplorer);
    EXPECT_EQ(started.value(2), "x-www-browser http://127.0.0.1/e.htm");

    // An archive-mode task whose archive is gone.
    f.task->IntranetMode = false;
    f.task->Destination = f.root.path() + "/gone.zip";
    f.form->Browse(TFormExplore::BrowseWith::DefaultBrowser);
    EXPECT_EQ(f.messages.texts(), QStringList({"Zip file does not exist"}));
    EXPECT_EQ(f.web.opened.size(), 1);
    EXPECT_TRUE(f.Item(5)->URL.isEmpty());
}

TEST(ExploreForm, RowsLoadTheirTextsOnlyWhenPainted) {
    ExploreFixture f;
    auto big = f.NewTask("Big");
    for (int n = 0; n < 5000; ++n) {
        auto item = std::make_unique<TTKQItem>();
        item->URL = "http://127.0.0.1/page" + QByteArray::number(n) + ".htm";
        item->FileType = FileTypeName(QLatin1String("HTML"));
        item->Title = "Page " + QByteArray::number(n);
        big->Queue.AddItem(std::move(item));
    }
    f.form->SetExploreTask(big.get());
    QTreeView* list = f.form->List();
    list->resize(900, 300);
    QCoreApplication::processEvents();
    list->viewport()->repaint();
    // TextLoads counts how many times row texts were loaded. One painted screen of 300 pixels
    // should need more than none and fewer than 100.
    const qint64 shown = f.form->Model().TextLoads();
    EXPECT_GT(shown, 0);
    EXPECT_LT(shown, 100);
    list->scrollToBottom();
    list->viewport()->repaint();
    // After scrolling to the bottom the total stays under twice the first count plus 10, so only
    // newly visible rows were loaded.
    EXPECT_LT(f.form->Model().TextLoads(), 2 * shown + 10);
    EXPECT_EQ(list->model()->index(4999, ExploreModel::colTitle).data().toString(), "Page 4999");
    // The form is detached from big before big, a local declared after f, is destroyed at the end
    // of the test.
    f.form->ClearExplore();
}
