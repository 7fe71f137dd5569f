#include "ui/support/RealWindowDriver.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// The files below a folder, relative, sorted.
QStringList FilesBelow(const QString& folder) {
    QStringList files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(folder).relativeFilePath(it.next()));
    files.sort();
    return files;
}

// The status of the one task of the General category, or -1.
int TaskStatus(const RealWindowDriver& user) {
    const QStringList tasks = user.TaskNames();
    return tasks.size() == 1 ? user.TaskValue(tasks.first(), "Status").toInt() : -1;
}

} // namespace

// A user starts the program with an address, picks the first profile in the Auto dialog and gets
// the site in the Personal Intranet folder.
TEST(RealWindow, AddressOnTheCommandLineIsCopiedIntoTheIntranet) {
    if (const QString missing = RealWindowDriver::Missing(true); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    RealWindowDriver user;
    // A small site: a start page, two linked pages and a picture.
    const QString error = user.Serve(
        {{"index.html",
          "<html><head><title>Fixture Home</title></head><body>"
          "<a href=\"a.html\">A</a> <a href=\"b.html\">B</a> <img src=\"dot.gif\"></body></html>"},
         {"a.html", "<html><head><title>A</title></head><body><a href=\"index.html\">home</a></body></html>"},
         {"b.html", "<html><head><title>B</title></head><body><a href=\"a.html\">a</a></body></html>"},
         {"dot.gif",
          QByteArray::fromBase64("R0lGODlhAQABAIAAAP///wAAACH5BAEAAAAALAAAAAABAAEAAAICRAEAOw==")}});
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();

    ASSERT_TRUE(user.Start({QString::fromLatin1(user.SiteURL("/index.html"))}));
    const QString dialog = user.WaitForWindow("Auto-Tarvik");
    ASSERT_FALSE(dialog.isEmpty()) << user.ProgramOutput().toStdString();
    // The first profile's button has the focus: the space bar presses it.
    ASSERT_TRUE(user.Key(dialog, "space"));

    constexpr int kTaskComplete = 7;
    ASSERT_TRUE(RealWindowDriver::WaitUntil([&] { return TaskStatus(user) == kTaskComplete; }, 60000))
        << "status " << TaskStatus(user) << "\n"
        << user.ProgramOutput().toStdString();
    const QStringList files = FilesBelow(user.IntranetFolder());
    auto has = [&](const QString& name) {
        return std::any_of(files.begin(), files.end(),
                           [&](const QString& f) { return f.endsWith("/" + name); });
    };
    EXPECT_TRUE(has("index.html") && has("a.html") && has("b.html") && has("dot.gif"))
        << files.join(", ").toStdString();

    // The completion message box is answered, then Exit.
    ASSERT_TRUE(user.AnswerCompletionMessage(10000));
    EXPECT_EQ(user.Quit(), 0) << user.ProgramOutput().toStdString();
}

// A second start with a task file hands it to the running window, which opens the task editor on
// it, and ends without a window of its own.
TEST(RealWindow, ASecondStartHandsItsTaskFileToTheRunningWindow) {
    if (const QString missing = RealWindowDriver::Missing(); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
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
