#include "ui/support/RealWindowDriver.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

QByteArray TaskFile(const QByteArray& name, const QByteArray& url, const QString& destination) {
    return "[Task]\r\nTask Name=" + name + "\r\nURL=" + url + "\r\nDestination=" + destination.toUtf8() +
           "\r\nIntranet Mode=1\r\nStatus=0\r\n";
}

// Where the screen shows text in one colour: the box around every pixel of that colour (glyph
// pixels fully covered; anti-aliased edges blend with the background and do not count).
QRect Ink(const QImage& screen, QRgb colour) {
    QRect box;
    for (int y = 0; y < screen.height(); ++y)
        for (int x = 0; x < screen.width(); ++x) {
            const QRgb p = screen.pixel(x, y);
            if (std::abs(qRed(p) - qRed(colour)) <= 6 && std::abs(qGreen(p) - qGreen(colour)) <= 6 &&
                std::abs(qBlue(p) - qBlue(colour)) <= 6)
                box |= QRect(x, y, 1, 1);
        }
    return box;
}

QImage Screen(const RealWindowDriver& user, const QTemporaryDir& folder) {
    const QString path = folder.filePath("screen.png");
    QFile::remove(path);
    if (!user.Screenshot(path))
        return {};
    return QImage(path).convertToFormat(QImage::Format_RGB32);
}

const QRgb kOlive = qRgb(128, 128, 0);
const QRgb kNavy = qRgb(0, 0, 128);

} // namespace

// A new task made in the editor (Ctrl+N) with a moment a few seconds ahead waits, starts by
// itself, is shown as an olive row while it downloads and a navy one once complete; running it
// again asks how through the run-task dialog.
TEST(TaskRealWindow,
     ATaskScheduledAheadStartsByItselfShowsOliveWhileDownloadingAndRunsAgainThroughTheDialog) {
    if (const QString missing = RealWindowDriver::Missing(true); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    RealWindowDriver user;
    // A picture served slowly keeps the task downloading for some seconds.
    const QString error =
        user.Serve({{"index.html", "<html><head><title>Scheduled</title></head><body>"
                                   "<a href=\"a.html\">A</a><img src=\"slow/big.gif\"></body></html>"},
                    {"a.html", "<html><head><title>A</title></head><body>a</body></html>"},
                    {"slow/big.gif", QByteArray("GIF89a") + QByteArray(60000, 'x')}},
                   "location /slow/ { limit_rate 10k; }");
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();

    QTemporaryDir files;
    WriteFile(files.filePath("Other.tkt"), TaskFile("Other", "http://127.0.0.1:9/", user.IntranetFolder()));
    // "Display Task Screen at startup": the task list is the first view.
    user.Cli({"settings", "Zip Properties First", "1"});
    ASSERT_TRUE(user.Start({}));
    // A first start after a build may take a while: the libraries are read from disk.
    const QString main = user.WaitForWindow("Tarvik 2.50", 30000);
    ASSERT_FALSE(main.isEmpty()) << user.ProgramOutput().toStdString();
    // A new task in the editor: from the task name over the category and the profile to the page
    // list, then the first page's start address.
    ASSERT_TRUE(user.Key(main, "ctrl+n"));
    const QString editor = user.WaitForWindow("Create New Task");
    ASSERT_FALSE(editor.isEmpty()) << user.ProgramOutput().toStdString();
    ASSERT_TRUE(user.Keys(editor, {"Tab", "Tab", "Tab", "Tab"}));
    ASSERT_TRUE(user.Type(editor, QString::fromLatin1(user.SiteURL("/index.html"))));
    // Back to the page list, its last page (Schedule), and on to the schedule button.
    ASSERT_TRUE(user.Keys(editor, {"shift+Tab", "End", "Tab", "Tab", "Tab"}));
    // The dialog opens at the current moment; its seconds go up without carrying into the
    // minutes, so the moment is taken early enough in its minute.
    constexpr int kAhead = 8;
    ASSERT_TRUE(
        RealWindowDriver::WaitUntil([] { return QTime::currentTime().second() < 59 - kAhead - 2; }, 15000));
    ASSERT_TRUE(user.Key(editor, "space"));
    const QString schedule = user.WaitForWindow("Schedule Task");
    ASSERT_FALSE(schedule.isEmpty()) << user.ProgramOutput().toStdString();
    // "At" has the focus: the date's three parts, then the time's hours, minutes and seconds.
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(user.Key(schedule, "Tab"));
    for (int i = 0; i < kAhead; ++i)
        ASSERT_TRUE(user.Key(schedule, "Up"));
    ASSERT_TRUE(user.Key(schedule, "Return"));
    ASSERT_TRUE(RealWindowDriver::WaitUntil([&] { return user.Windows("Schedule Task").isEmpty(); }, 10000));
    ASSERT_TRUE(user.Key(editor, "Return"));
    ASSERT_TRUE(RealWindowDriver::WaitUntil([&] { return user.Windows("Create New Task").isEmpty(); }, 10000));
    // The editor named the task after its address.
    const QStringList made = user.TaskNames();
    ASSERT_EQ(made.size(), 1) << user.ProgramOutput().toStdString();
    const QString slow = made.first();
    ASSERT_EQ(user.TaskValue(slow, "URL"), user.SiteURL("/index.html"));
    ASSERT_EQ(user.TaskValue(slow, "Status"), "1");

    // A second task handed over meanwhile is listed and selected, so the first one's row shows
    // its own colours.
    ASSERT_EQ(user.StartSecondCopy({files.filePath("Other.tkt")}), 0);
    const QString other = user.WaitForWindow("Add a Task");
    ASSERT_FALSE(other.isEmpty()) << user.ProgramOutput().toStdString();
    ASSERT_TRUE(user.Key(other, "Return"));
    ASSERT_TRUE(RealWindowDriver::WaitUntil([&] { return user.Windows("Add a Task").isEmpty(); }, 10000));
    ASSERT_EQ(user.TaskValue(slow, "Status"), "1") << "started before its moment";
    const QImage scheduled = Screen(user, files);
    ASSERT_FALSE(scheduled.isNull());
    EXPECT_TRUE(Ink(scheduled, kOlive).isEmpty());

    constexpr int kDownloading = 2, kTaskComplete = 7;
    ASSERT_TRUE(RealWindowDriver::WaitUntil(
        [&] { return user.TaskValue(slow, "Status").toInt() == kDownloading; }, kAhead * 1000 + 10000))
        << user.ProgramOutput().toStdString();
    const QImage downloading = Screen(user, files);
    ASSERT_EQ(user.TaskValue(slow, "Status").toInt(), kDownloading) << "the picture came too late";
    const QRect row = Ink(downloading, kOlive);
    // One row, olive across its columns (the name and the status text at least).
    ASSERT_FALSE(row.isEmpty());
    EXPECT_LE(row.height(), 20);
    EXPECT_GE(row.width(), 200);

    ASSERT_TRUE(RealWindowDriver::WaitUntil(
        [&] { return user.TaskValue(slow, "Status").toInt() == kTaskComplete; }, 60000))
        << user.ProgramOutput().toStdString();
    ASSERT_TRUE(user.AnswerCompletionMessage(10000));
    const QImage complete = Screen(user, files);
    EXPECT_TRUE(Ink(complete, kOlive).isEmpty());
    EXPECT_TRUE(Ink(complete.copy(0, row.top(), complete.width(), row.height()), kNavy).isValid());

    // Choosing the row by a click on its status text, the Task menu's Run asks how to run again.
    ASSERT_TRUE(user.Click(main, row.right() - 20, row.center().y()));
    ASSERT_TRUE(user.Key(main, "alt+t"));
    ASSERT_TRUE(user.Key(main, "r"));
    const QString run = user.WaitForWindow("Tarvik - Run Task (" + slow + ")");
    ASSERT_FALSE(run.isEmpty()) << user.ProgramOutput().toStdString();
    ASSERT_TRUE(user.Key(run, "Return")); // Resume
    ASSERT_TRUE(user.AnswerCompletionMessage(60000));
    EXPECT_EQ(user.TaskValue(slow, "Status").toInt(), kTaskComplete);
    EXPECT_EQ(user.Quit(), 0) << user.ProgramOutput().toStdString();
}
