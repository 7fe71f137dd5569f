/*
 * Tests TaskDaemon, which drives the task list without a window. It shows Active Tasks, starts due
 * tasks one at a time on each tick, picks up tasks that another program adds to the active list
 * file, and stops the running task before it finishes. The fixture's fake run control records
 * starts and stops and reschedules through the daemon's list. TearDown frees the daemon before the
 * fixture's own teardown runs.
 */
#include "schedule/TaskListFixture.h"

#include "schedule/TaskDaemon.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <csignal>

class TaskListDaemonTest : public TaskListFixture {
protected:
    // The list pointer lets the fake run control reschedule through the daemon's list. The
    // interval is so long that the timer never fires during a test, so Tick is called by hand.
    TaskDaemon& StartDaemon() {
        daemon = std::make_unique<TaskDaemon>(app(), runs);
        runs.list = &daemon->list();
        QObject::connect(daemon.get(), &TaskDaemon::finished, [this] { ++finished; });
        daemon->Start(1000000); // ticked by hand
        return *daemon;
    }
    void TearDown() override {
        daemon.reset();
        TaskListFixture::TearDown();
    }
    std::unique_ptr<TaskDaemon> daemon;
    int finished = 0;
};

TEST_F(TaskListDaemonTest, StartsDueTasksOfEveryCategoryAndPicksUpNewOnes) {
    // Left was still Downloading when the program last exited, so the first tick does not start it
    // again.
    WriteTask("Left", "General", tsDownloading, "Now"); // cut off by the last exit
    WriteTask("Report", "Work", tsScheduled, "Now");
    StartEngine();
    TaskDaemon& d = StartDaemon();
    EXPECT_EQ(d.list().Category(), "Active Tasks");
    d.Tick();
    EXPECT_EQ(runs.started, QStringList{"Report"});

    // Another program schedules a task meanwhile: written to its file and the active list.
    const QString later = app().TasksFolder + "Home/Later.tkt";
    {
        WriteTask("Later", "Home", tsUnscheduled);
        QFile file(later);
        QByteArray text;
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Edits the file's text directly, as another program would, so that the task reads as
        // scheduled to run Now without going through a task object here.
        text = file.readAll().replace("Status=0", "Status=1").replace("Schedule=", "Schedule=Now");
        file.close();
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
        file.close();
        QFile list(app().TasksFolder + "ActiveTasks.lst");
        ASSERT_TRUE(list.open(QIODevice::Append));
        // Entries in the active list file are full paths, each ended by CRLF.
        list.write((later + "\r\n").toUtf8());
    }
    d.Tick();
    // Report is still running, so Later has to wait.
    EXPECT_EQ(runs.started, QStringList{"Report"}) << "one run at a time";
    runs.Complete(*runs.running);
    d.Tick();
    EXPECT_EQ(runs.started, (QStringList{"Report", "Later"}));
    ASSERT_NE(runs.running, nullptr);
    EXPECT_EQ(runs.running->FilePath, later);
}

TEST_F(TaskListDaemonTest, StoppingStopsTheRunningTaskFirst) {
    WriteTask("Report", "Work", tsScheduled, "Now");
    TaskDaemon& d = StartDaemon();
    d.Tick();
    ASSERT_NE(runs.running, nullptr);
    d.RequestStop();
    EXPECT_EQ(runs.stopped, QStringList{"Report"});
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(runs.running, nullptr);
}

TEST_F(TaskListDaemonTest, AnInterruptStopsCleanlyFromTheEventLoop) {
    WriteTask("Report", "Work", tsScheduled, "Now");
    TaskDaemon& d = StartDaemon();
    d.StopOnInterrupt();
    d.Tick();
    ASSERT_NE(runs.running, nullptr);
    // The handler installed by StopOnInterrupt must end the daemon through the event loop, which
    // is pumped for up to five seconds.
    std::raise(SIGINT);
    QElapsedTimer waited;
    waited.start();
    while (finished == 0 && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    // Puts back default handling of both signals so that later tests in the same process are not
    // affected.
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(runs.stopped, QStringList{"Report"});
}
