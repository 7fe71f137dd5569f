#include "support/NginxServer.h"

#include "engine/documents/TTKApp.h"
#include "engine/documents/TTKTask.h"
#include "engine/run/EngineContext.h"
#include "engine/run/QuickTask.h"
#include "engine/run/TarvikEngine.h"
#include "platform/MessageSink.h"
#include "schedule/TaskList.h"
#include "ui/browser/TFormBrowser.h"
#include "ui/main/ExploreModel.h"
#include "ui/main/RunViews.h"
#include "ui/main/TFormDownloader.h"
#include "ui/main/TFormExplore.h"
#include "ui/main/TFormStatus.h"
#include "ui/main/TFormTarvik.h"

#include <QDir>
#include <QFile>
#include <QLCDNumber>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QWebEngineView>
#include <gtest/gtest.h>

namespace {

// A start page, two linked pages, a picture and a large picture that is sent slowly, so that
// the run lasts a few seconds.
void WriteSite(const QString& root) {
    auto write = [&](const QString& name, const QByteArray& body) {
        QFile f(root + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(body);
    };
    write("index.html", "<html><head><title>Fixture Home</title></head><body>"
                        "<a href=\"a.html\">A</a> <a href=\"b.html\">B</a> <img src=\"dot.gif\">"
                        "<img src=\"slow/big.gif\"></body></html>");
    write("a.html", "<html><head><title>A</title></head><body><a href=\"index.html\">home</a></body></html>");
    write("b.html", "<html><head><title>B</title></head><body><a href=\"a.html\">a</a></body></html>");
    write("dot.gif", QByteArray::fromBase64("R0lGODlhAQABAIAAAP///wAAACH5BAEAAAAALAAAAAABAAEAAAICRAEAOw=="));
    QDir(root).mkdir("slow");
    write("slow/big.gif", QByteArray(48 * 1024, 'x'));
}

// Pictures of the views for the documentation when TARVIK_SCREENSHOT_DIR names a folder.
void Picture(QWidget* widget, const char* name) {
    const QString folder = qEnvironmentVariable("TARVIK_SCREENSHOT_DIR");
    if (!folder.isEmpty())
        widget->window()->grab().save(QDir(folder).filePath(name));
}

} // namespace

// The views of a run watch it from the first request to browsing the copy offline.
TEST(RunViews, WatchARunAndBrowseItsCopy) {
    if (!NginxServer::Available())
        GTEST_SKIP() << "nginx is not installed";
    QTemporaryDir site;
    WriteSite(site.path());
    NginxServer nginx(site.path(), "location /slow/ { limit_rate 16k; }");
    ASSERT_TRUE(nginx.started()) << nginx.error().toStdString();

    QTemporaryDir root;
    ScriptedMessageSink messages;
    EngineContext::Options options;
    options.folders = AppFolders::under(root.path());
    options.messages = &messages;
    EngineContext context(options);
    TTKApp& app = context.app();
    TFormTarvik window(context);
    const RunViews views = RunViews::Host(window);
    window.resize(1000, 700);
    window.show();
    window.ShowView(TFormTarvik::View::Sockets);
    views.Sockets->SetConnections(2);

    QuickTaskRequest request;
    request.URL = nginx.url("/index.html");
    request.ProfileName = "Whole Site";
    request.Intranet = true;
    QuickTaskResult made = CreateQuickTask(app, request);
    ASSERT_TRUE(made.Task) << made.Error.toStdString();
    TTKTask* task = made.Task.release();
    ASSERT_TRUE(window.Tasks().AddTask(task));
    ASSERT_TRUE(window.Engine().Runner().StartTask(*task));

    // While it runs: a slot's row shows the address it fetches, the strip's counters move.
    QTreeView* sockets = views.Sockets->findChild<QTreeView*>("lvSockets");
    auto* kilobytes = views.Status->findChild<QLCDNumber*>("ledTotalBytes");
    auto* pages = views.Status->findChild<QProgressBar*>("gaugePages");
    bool busyRow = false;
    QStringList pageCounts;
    QList<int> received;
    const bool ended = QTest::qWaitFor(
        [&] {
            const bool wasBusy = busyRow;
            for (int row = 0; row < sockets->model()->rowCount(); ++row)
                busyRow |= sockets->model()->index(row, 0).data().toString().contains("/slow/big.gif");
            if (busyRow && !wasBusy)
                Picture(sockets, "sockets-view.png");
            if (pageCounts.isEmpty() || pageCounts.last() != pages->text())
                pageCounts << pages->text();
            if (received.isEmpty() || received.last() != kilobytes->intValue())
                received << kilobytes->intValue();
            return task->Status == tsTaskComplete;
        },
        60000);
    ASSERT_TRUE(ended) << "status " << task->Status;
    EXPECT_TRUE(busyRow);
    EXPECT_GE(pageCounts.size(), 2) << pageCounts.join(", ").toStdString();
    EXPECT_TRUE(pageCounts.last().startsWith("3/3 -> ")) << pageCounts.join(", ").toStdString();
    EXPECT_GE(received.size(), 2);
    // The strip is redrawn on its own cadence: the last kilobytes show on its next turn, which
    // may come just after the task has completed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return kilobytes->intValue() >= 48; }, 5000)) << kilobytes->intValue();

    // Afterwards the Explore view lists every item.
    window.ShowView(TFormTarvik::View::Explore);
    QAbstractItemModel* explore = views.Explore->List()->model();
    QStringList urls;
    for (int row = 0; row < explore->rowCount(); ++row)
        urls << explore->index(row, ExploreModel::colURL).data().toString();
    urls.sort();
    QStringList expected;
    for (const char* path : {"/a.html", "/b.html", "/dot.gif", "/index.html", "/slow/big.gif"})
        expected << QString::fromLatin1(nginx.url(path));
    EXPECT_EQ(urls, expected);
    Picture(views.Explore, "explore-view.png");

    // The start page, browsed offline, comes from the copy in the built-in browser.
    window.Hooks().browse(window.Tasks().OfflineStartPath(*task));
    EXPECT_EQ(window.CurrentView(), TFormTarvik::View::Browse);
    QWebEngineView* view = views.Browser->View();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->title() == "Fixture Home"; }, 20000)) << view->title().toStdString();
    EXPECT_TRUE(view->url().isLocalFile());
}
