#include "support/NginxServer.h"
#include "ui/support/RealWindowDriver.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

bool WaitUntil(const std::function<bool()>& done, int ms) {
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(200);
    }
    return true;
}

// A value of the task file of that name in the General category, or empty.
QByteArray TaskValue(const QString& home, const QString& name, const QByteArray& key) {
    QFile f(home + "Tasks/General/" + name + ".tkt");
    if (!f.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key + "="))
            return line.mid(key.size() + 1).trimmed();
    return {};
}

} // namespace

// A task file handed to the program opens the task editor; scheduled there, the task starts by
// itself, completes, and running it again asks how through the run-task dialog.
TEST(TaskRealWindow, ATaskScheduledInTheEditorStartsByItselfAndRunsAgainThroughTheRunTaskDialog) {
    QString why;
    if (!RealWindowDriver::Available(&why) || !NginxServer::Available())
        GTEST_SKIP() << (why.isEmpty() ? QStringLiteral("nginx is not installed") : why).toStdString();
    QTemporaryDir site;
    {
        QFile page(site.path() + "/index.html");
        ASSERT_TRUE(page.open(QIODevice::WriteOnly));
        page.write("<html><head><title>Scheduled</title></head><body><a href=\"a.html\">A</a></body></html>");
        QFile a(site.path() + "/a.html");
        ASSERT_TRUE(a.open(QIODevice::WriteOnly));
        a.write("<html><head><title>A</title></head><body>a</body></html>");
    }
    NginxServer nginx(site.path());
    ASSERT_TRUE(nginx.started()) << nginx.error().toStdString();

    RealWindowDriver user;
    QTemporaryDir files;
    const QString taskFile = files.path() + "/Fixture.tkt";
    {
        QFile f(taskFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Task]\r\nTask Name=Fixture\r\nURL=" + nginx.url("/index.html") + "\r\nDestination=" +
                user.IntranetFolder().toUtf8() + "\r\nIntranet Mode=1\r\nStatus=0\r\n");
    }
    ASSERT_TRUE(user.Start({taskFile}));
    const QString editor = user.WaitForWindow("Add a Task");
    ASSERT_FALSE(editor.isEmpty()) << user.ProgramOutput().toStdString();
    // From the task name to the page list, its last page (Schedule), and the schedule button.
    for (const char* key : {"Tab", "Tab", "Tab", "End", "Tab", "Tab", "Tab", "space"})
        ASSERT_TRUE(user.Key(editor, key));
    const QString schedule = user.WaitForWindow("Schedule Task");
    ASSERT_FALSE(schedule.isEmpty()) << user.ProgramOutput().toStdString();
    // The dialog opens at the current moment: OK schedules the task for now.
    ASSERT_TRUE(user.Key(schedule, "Return"));
    ASSERT_TRUE(WaitUntil([&] { return user.Windows("Schedule Task").isEmpty(); }, 10000));
    ASSERT_TRUE(user.Key(editor, "Return"));

    constexpr int kTaskComplete = 7;
    ASSERT_TRUE(WaitUntil([&] { return TaskValue(user.Home(), "Fixture", "Status") == "7"; }, 60000))
        << TaskValue(user.Home(), "Fixture", "Status").toStdString() << "\n" << user.ProgramOutput().toStdString();
    EXPECT_FALSE(QDir(user.IntranetFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
    ASSERT_TRUE(WaitUntil([&] { return user.Windows("Tarvik 2.50").size() == 2; }, 10000));
    user.Key(user.Windows("Tarvik 2.50").last(), "Return");
    ASSERT_TRUE(WaitUntil([&] { return user.Windows("Tarvik 2.50").size() == 1; }, 10000));

    // The task is still selected in the task list: the Task menu's Run asks how to run it again.
    const QString main = user.Windows("Tarvik 2.50").first();
    ASSERT_TRUE(user.Key(main, "alt+t"));
    ASSERT_TRUE(user.Key(main, "r"));
    const QString run = user.WaitForWindow("Tarvik - Run Task (Fixture)");
    ASSERT_FALSE(run.isEmpty()) << user.ProgramOutput().toStdString();
    ASSERT_TRUE(user.Key(run, "Return")); // Resume
    ASSERT_TRUE(WaitUntil([&] { return user.Windows("Tarvik 2.50").size() == 2; }, 60000));
    EXPECT_EQ(TaskValue(user.Home(), "Fixture", "Status").toInt(), kTaskComplete);
    user.Key(user.Windows("Tarvik 2.50").last(), "Return");
    ASSERT_TRUE(WaitUntil([&] { return user.Windows("Tarvik 2.50").size() == 1; }, 10000));
    EXPECT_EQ(user.Quit(), 0) << user.ProgramOutput().toStdString();
}
