#include "support/NginxServer.h"
#include "ui/support/RealWindowDriver.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// A small site: a start page, two linked pages and a picture.
void WriteSite(const QString& root) {
    auto write = [&](const QString& name, const QByteArray& body) {
        QFile f(root + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(body);
    };
    write("index.html", "<html><head><title>Fixture Home</title></head><body>"
                        "<a href=\"a.html\">A</a> <a href=\"b.html\">B</a> <img src=\"dot.gif\"></body></html>");
    write("a.html", "<html><head><title>A</title></head><body><a href=\"index.html\">home</a></body></html>");
    write("b.html", "<html><head><title>B</title></head><body><a href=\"a.html\">a</a></body></html>");
    write("dot.gif", QByteArray::fromBase64("R0lGODlhAQABAIAAAP///wAAACH5BAEAAAAALAAAAAABAAEAAAICRAEAOw=="));
}

// The files below a folder, relative, sorted.
QStringList FilesBelow(const QString& folder) {
    QStringList files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(folder).relativeFilePath(it.next()));
    files.sort();
    return files;
}

// The status line of the one task file of the General category.
int TaskStatus(const QString& home) {
    const QStringList tasks = QDir(home + "Tasks/General").entryList({"*.tkt"}, QDir::Files);
    if (tasks.size() != 1)
        return -1;
    QFile f(home + "Tasks/General/" + tasks.first());
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("Status="))
            return line.mid(7).trimmed().toInt();
    return -1;
}

bool WaitUntil(const std::function<bool()>& done, int ms) {
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(200);
    }
    return true;
}

} // namespace

// A user starts the program with an address, picks the first profile in the Auto dialog and gets
// the site in the Personal Intranet folder.
TEST(RealWindow, AddressOnTheCommandLineIsCopiedIntoTheIntranet) {
    QString why;
    if (!RealWindowDriver::Available(&why) || !NginxServer::Available())
        GTEST_SKIP() << (why.isEmpty() ? QStringLiteral("nginx is not installed") : why).toStdString();
    QTemporaryDir site;
    WriteSite(site.path());
    NginxServer nginx(site.path());
    ASSERT_TRUE(nginx.started()) << nginx.error().toStdString();

    RealWindowDriver user;
    ASSERT_TRUE(user.Start({QString::fromLatin1(nginx.url("/index.html"))}));
    const QString dialog = user.WaitForWindow("Auto-Tarvik");
    ASSERT_FALSE(dialog.isEmpty()) << user.ProgramOutput().toStdString();
    // The first profile's button has the focus: the space bar presses it.
    ASSERT_TRUE(user.Key(dialog, "space"));

    constexpr int kTaskComplete = 7;
    ASSERT_TRUE(WaitUntil([&] { return TaskStatus(user.Home()) == kTaskComplete; }, 60000))
        << "status " << TaskStatus(user.Home()) << "\n" << user.ProgramOutput().toStdString();
    const QStringList files = FilesBelow(user.IntranetFolder());
    auto has = [&](const QString& name) {
        return std::any_of(files.begin(), files.end(), [&](const QString& f) { return f.endsWith("/" + name); });
    };
    EXPECT_TRUE(has("index.html") && has("a.html") && has("b.html") && has("dot.gif")) << files.join(", ").toStdString();

    // The completion message box (titled like the main window) is answered, then Exit.
    ASSERT_TRUE(WaitUntil([&] { return user.Windows("Tarvik 2.50").size() == 2; }, 10000));
    user.Key(user.Windows("Tarvik 2.50").last(), "Return");
    ASSERT_TRUE(WaitUntil([&] { return user.Windows("Tarvik 2.50").size() == 1; }, 10000));
    EXPECT_EQ(user.Quit(), 0) << user.ProgramOutput().toStdString();
}

// A second start with a task file hands it to the running window, which opens the task editor on
// it, and ends without a window of its own.
TEST(RealWindow, ASecondStartHandsItsTaskFileToTheRunningWindow) {
    QString why;
    if (!RealWindowDriver::Available(&why))
        GTEST_SKIP() << why.toStdString();
    RealWindowDriver user;
    ASSERT_TRUE(user.Start({}));
    const QString main = user.WaitForWindow("Tarvik 2.50");
    ASSERT_FALSE(main.isEmpty()) << user.ProgramOutput().toStdString();
    const QString taskFile = user.Home() + "Handed.tkt";
    QFile f(taskFile);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Task]\r\nTask Name=Handed\r\nURL=http://127.0.0.1:1/\r\n");
    f.close();

    EXPECT_EQ(user.StartSecondCopy({taskFile}), 0);
    EXPECT_FALSE(user.WaitForWindow("Add a Task").isEmpty()) << user.ProgramOutput().toStdString();
    EXPECT_EQ(user.Windows("Tarvik 2.50").size(), 1); // still one main window
}
