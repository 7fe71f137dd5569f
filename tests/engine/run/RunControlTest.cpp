/*
 * Runs the task runner from start to finish against a small site on the test HTTP server. The
 * fixture builds a connection pool, dispatcher, parser, archives and zip packer, and hands raw
 * pointers to them to a TaskRunner whose beep only counts. Each test starts a task, waits until a
 * message has been shown and no task is running, then checks the task's status, the completion
 * text, the files written and the server's request log. Teardown releases the parts in the reverse
 * order of construction, so the runner never outlives the parts it points to.
 */
#include "engine/queue/QueueFixture.h"

#include "support/WaitFor.h"

#include "engine/transfer/ConnectionPool.h"
#include "engine/run/TThreadDownload.h"
#include "engine/run/TThreadParse.h"
#include "engine/run/TaskRunner.h"
#include "engine/archives/ZipArchives.h"
#include "engine/archives/ZipPacker.h"
#include "engine/documents/TempFiles.h"
#include "platform/IniFile.h"
#include "support/TestHttpServer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>

// The engine of a running program: pool, dispatcher, page worker, archives, zip timer and run
// control, over a small site on the test server.
class RunControlTest : public QueueFixture {
protected:
    void SetUp() override {
        QueueFixture::SetUp();
        server.route("/index.html",
                     TestHttpReply::Html("<title>Site: Home?</title><a href=a.htm>a</a><img src=i.gif>"));
        // gone.htm has no route, so a full run finds two pages, one page not found and one
        // resource, as the completion text expects.
        server.route("/a.htm", TestHttpReply::Html("<a href=index.html>home</a><a href=gone.htm>gone</a>"));
        TestHttpReply image;
        // Served as 5000 generated bytes, which the resume test compares with PatternBytes(0,
        // 5000).
        image.generatedSize = 5000;
        server.route("/i.gif", image);
        task->URL = server.url("/index.html");
        task->Profile.LoadFrom(IniFile());
        // Intranet runs write plain files under copy/; the archive tests turn this off and give a
        // .zip destination instead.
        task->IntranetMode = true;
        task->Destination = home() + "copy/";
        pool = std::make_unique<ConnectionPool>(app());
        // Three slots; the first test checks that the pool again holds three once the run is over.
        pool->SetConnections(3);
        dispatcher = std::make_unique<TThreadDownload>(app(), *pool);
        parser = std::make_unique<TThreadParse>(app());
        archives = std::make_unique<ZipArchives>(app());
        packer = std::make_unique<ZipPacker>(*archives);
        packer->Pacing = false;
        runner =
            std::make_unique<TaskRunner>(app(), TaskRunner::Parts{pool.get(), dispatcher.get(), parser.get(),
                                                                  archives.get(), packer.get()});
        // Replaces the audible signal with a counter, so the tests can check that a completed run
        // beeps once, and never when beeping is switched off.
        runner->Beep = [this] { ++beeps; };
    }
    void TearDown() override {
        // The runner goes first because it holds pointers to every other part.
        runner.reset();
        packer.reset();
        archives.reset();
        parser.reset();
        dispatcher.reset();
        pool.reset();
        QueueFixture::TearDown();
        server.stop();
    }

    bool WaitForCompletion() {
        // Both conditions are needed: the message alone can be seen while the runner still holds
        // the task, and then the checks that follow could read a status that is not yet final.
        return WaitFor([&] { return !messages.shown().isEmpty() && runner->RunningTask() == nullptr; });
    }

    TestHttpServer server;
    std::unique_ptr<ConnectionPool> pool;
    std::unique_ptr<TThreadDownload> dispatcher;
    std::unique_ptr<TThreadParse> parser;
    std::unique_ptr<ZipArchives> archives;
    std::unique_ptr<ZipPacker> packer;
    std::unique_ptr<TaskRunner> runner;
    int beeps = 0;
};

TEST_F(RunControlTest, AnIntranetRunCompletesWithItsMessage) {
    task->Status = tsScheduled;
    ASSERT_TRUE(runner->StartTask(*task));
    EXPECT_EQ(task->Status, tsDownloading);
    EXPECT_TRUE(app().ActiveTasks.contains(task->FilePath));
    ASSERT_TRUE(WaitForCompletion());

    EXPECT_EQ(task->Status, tsTaskComplete);
    EXPECT_FALSE(app().ActiveTasks.contains(task->FilePath));
    EXPECT_EQ(beeps, 1);
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.shown()[0].kind, MessageKind::Information);
    // The elapsed part is built from the task's own ElapsedTime, so the expected text does not
    // depend on how long the run took.
    const QString expected =
        "Tarvik Task Completed.\n\nTask Name: Site\nURL: " + QString::fromLatin1(task->URL) +
        "\nDestination: " + home() +
        "copy/\n\n\nElapsed Time: " + TaskRunner::ElapsedText(task->ElapsedTime) +
        "\n\nPages:\n    2 downloaded\n    1 not found\n\nResources:\n    1 downloaded\n"
        "    0 not found";
    EXPECT_EQ(messages.shown()[0].text, expected);
    // An intranet copy files each host under its address and port joined by '+'.
    EXPECT_TRUE(QFileInfo::exists(home() + "copy/127.0.0.1+" + QString::number(server.port()) + "/i.gif"));
    EXPECT_EQ(pool->Count(), 3); // fresh slots for the next run
}

TEST_F(RunControlTest, StoppingLeavesCutOffItemsWaitingAndResumeFinishesThem) {
    TestHttpReply slow;
    // 100000 bytes that stall after 1000, so the image is still downloading when the stop comes.
    slow.generatedSize = 100000;
    slow.stallAfter = 1000;
    server.route("/i.gif", slow);
    app().SetBeepOnCompletion(false);
    ASSERT_TRUE(runner->StartTask(*task));
    TTKQItem* image = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        image = queue().FindURL(server.url("/i.gif"));
        return image && image->State == qsDownloading;
    }));
    runner->StopTask(*task);
    EXPECT_EQ(task->Status, tsStopped);
    EXPECT_EQ(runner->RunningTask(), nullptr);
    // The stop puts the cut-off item back to qsNone, so a resume downloads it again.
    EXPECT_EQ(image->State, qsNone);

    TestHttpReply fine;
    fine.generatedSize = 5000;
    server.route("/i.gif", fine);
    task->RunMode = rmResume;
    ASSERT_TRUE(runner->StartTask(*task)); // the current task: its queue stays in memory
    // The same item object, showing that the resume reused the in-memory queue rather than
    // reloading it.
    EXPECT_EQ(queue().FindURL(server.url("/i.gif")), image);
    ASSERT_TRUE(WaitForCompletion());
    EXPECT_EQ(task->Status, tsTaskComplete);
    EXPECT_EQ(image->State, qsSaved);
    EXPECT_EQ(ReadFile(home() + "copy/127.0.0.1+" + QString::number(server.port()) + "/i.gif"),
              TestHttpServer::PatternBytes(0, 5000));
    EXPECT_EQ(beeps, 0); // switched off
}

TEST_F(RunControlTest, SmartRecoveryWithoutFailuresCompletesAtOnce) {
    // Without the link to gone.htm the first run has no failures, so the recovery run finds
    // nothing to fetch and sends no request.
    server.route("/a.htm", TestHttpReply::Html("<a href=index.html>home</a>"));
    ASSERT_TRUE(runner->StartTask(*task));
    ASSERT_TRUE(WaitForCompletion());
    messages.clear();
    const int requests = int(server.requests().size());
    task->RunMode = rmSmartRecovery;
    ASSERT_TRUE(runner->StartTask(*task));
    ASSERT_TRUE(WaitForCompletion());
    EXPECT_EQ(int(server.requests().size()), requests);
    EXPECT_EQ(task->Status, tsTaskComplete);
}

TEST_F(RunControlTest, StartingAnotherTaskReleasesTheQueueOfTheCurrentOne) {
    ASSERT_TRUE(runner->StartTask(*task));
    ASSERT_TRUE(WaitForCompletion());
    ASSERT_GT(queue().Count(), 0);
    TTKTask other(app());
    other.TaskName = "Other";
    other.FilePath = app().TasksFolder + "General/Other.tkt";
    other.URL = server.url("/a.htm");
    other.Profile.LoadFrom(IniFile());
    other.IntranetMode = true;
    other.Destination = home() + "other/";
    ASSERT_TRUE(runner->StartTask(other));
    // Starting the second task empties the first task's queue and makes the second one current.
    EXPECT_EQ(queue().Count(), 0);
    EXPECT_EQ(app().CurrentTask, &other);
    ASSERT_TRUE(WaitFor([&] { return runner->RunningTask() == nullptr; }));
}

TEST_F(RunControlTest, AnArchiveRunIsPackedAndNamedAfterItsStartPage) {
    task->IntranetMode = false;
    task->Destination = home() + "Downloads/Site.zip";
    ASSERT_TRUE(runner->StartTask(*task));
    ASSERT_TRUE(WaitForCompletion());
    EXPECT_EQ(task->Status, tsZipped);
    // The title "Site: Home?" with blanks for the characters a file name may not hold.
    EXPECT_EQ(task->Destination, home() + "Downloads/Site  Home .zip");
    ASSERT_TRUE(QFileInfo::exists(task->Destination));
    QProcess unzip;
    // The -t option tests the archive's integrity, and -Z1 lists the stored names one per line.
    unzip.start("unzip", {"-t", task->Destination});
    ASSERT_TRUE(unzip.waitForFinished(30000));
    EXPECT_EQ(unzip.exitCode(), 0) << unzip.readAllStandardOutput().toStdString();
    QProcess list;
    list.start("unzip", {"-Z1", task->Destination});
    ASSERT_TRUE(list.waitForFinished(30000));
    const QString names = QString::fromUtf8(list.readAllStandardOutput());
    // The start page index.html is stored as index.htm.
    EXPECT_TRUE(names.contains("127.0.0.1+" + QString::number(server.port()) + "/index.htm"))
        << names.toStdString();
    EXPECT_TRUE(names.contains("127.0.0.1+" + QString::number(server.port()) + "/i.gif"))
        << names.toStdString();
}

TEST_F(RunControlTest, AnArchiveTaskRunningInAnotherProgramIsNotStartedHereToo) {
    task->IntranetMode = false;
    task->Destination = home() + "Downloads/Site.zip";
    task->Status = tsScheduled;
    ASSERT_TRUE(task->Save());
    // A second TempFiles over the same app holds the task's lock, as another running program
    // would.
    TempFiles otherProgram(app());
    ASSERT_TRUE(otherProgram.LockTask(*task));
    QList<TTKTask*> refused;
    QObject::connect(runner.get(), &TaskRunner::runRefused, [&](TTKTask* t) { refused.append(t); });
    EXPECT_FALSE(runner->StartTask(*task));
    EXPECT_EQ(refused, QList<TTKTask*>({task.get()}));
    ASSERT_FALSE(messages.shown().isEmpty());
    EXPECT_EQ(messages.shown().last().text, "The task " + task->TaskName + " is running in another program.");
    EXPECT_EQ(runner->RunningTask(), nullptr);
    // The task file stays as the other program keeps it.
    TTKTask onDisk(app());
    onDisk.FilePath = task->FilePath;
    onDisk.Load();
    EXPECT_EQ(onDisk.Status, tsScheduled);

    // Once the lock is released, the same task starts here and runs to tsZipped.
    otherProgram.UnlockTask(*task, false);
    ASSERT_TRUE(runner->StartTask(*task));
    ASSERT_TRUE(WaitForCompletion());
    EXPECT_EQ(task->Status, tsZipped);
}

// Hours appear only when there is at least one, then minutes and seconds always follow, so 2 hours
// and 7 seconds reads "2 Hrs 0 Min 7 Sec"; the integer part of a TDateTime is a day count and is
// dropped.
TEST(RunTexts, ElapsedTime) {
    EXPECT_EQ(TaskRunner::ElapsedText(SecondsToTDateTime(5 * 60 + 7)), "5 Min 7 Sec");
    EXPECT_EQ(TaskRunner::ElapsedText(SecondsToTDateTime(2 * 3600 + 7)), "2 Hrs 0 Min 7 Sec");
    EXPECT_EQ(TaskRunner::ElapsedText(1 + SecondsToTDateTime(59)), "0 Min 59 Sec"); // whole days ignored
}
