#include "ui/support/RealWindowDriver.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QUrl>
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
    // A first start after a build may take a while: the libraries are read from disk.
    const QString dialog = user.WaitForWindow("Auto-Tarvik", 30000);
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
    // A first start while the machine is busy may take a while.
    const QString main = user.WaitForWindow("Tarvik 2.50", 30000);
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

// A user copies a site into an archive: the task's archive appears in the "Zips" tree and fills
// while the task runs; "Unzip..." of the whole archive into a folder gives back the copy.
TEST(RealWindow, AZipTasksArchiveFillsTheZipsTreeAndUnzipsIntoAFolder) {
    if (const QString missing = RealWindowDriver::Missing(true); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    RealWindowDriver user;
    // A start page, two linked pages, a picture, and a large picture sent slowly, which keeps the
    // task running while the first files are packed.
    const QString error = user.Serve(
        {{"index.html", "<html><head><title>Fixture Home</title></head><body>"
                        "<a href=\"a.html\">A</a> <a href=\"b.html\">B</a> <img src=\"dot.gif\">"
                        "<img src=\"slow/big.gif\"></body></html>"},
         {"a.html", "<html><head><title>A</title></head><body><a href=\"index.html\">home</a></body></html>"},
         {"b.html", "<html><head><title>B</title></head><body><a href=\"a.html\">a</a></body></html>"},
         {"dot.gif", QByteArray::fromBase64("R0lGODlhAQABAIAAAP///wAAACH5BAEAAAAALAAAAAABAAEAAAICRAEAOw==")},
         {"slow/big.gif", QByteArray(64 * 1024, 'x')}},
        "location /slow/ { limit_rate 8k; }");
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    const QString host = "127.0.0.1+" + QString::number(QUrl(QString::fromLatin1(user.SiteURL("/"))).port());

    const QString unzipTo = user.Home() + "Unzipped/";
    QDir().mkpath(unzipTo);
    // Archive mode; the Unzip dialog keeps path names and starts in the folder to unzip into.
    for (const QStringList& setting : {QStringList{"Save Mode", "0"}, QStringList{"Extract Use Paths", "1"},
                                       QStringList{"Unzip Folder", unzipTo}})
        user.Cli(QStringList{"settings"} + setting);
    ASSERT_TRUE(user.Start({QString::fromLatin1(user.SiteURL("/index.html"))}));
    const QString dialog = user.WaitForWindow("Auto-Tarvik", 30000);
    ASSERT_FALSE(dialog.isEmpty()) << user.ProgramOutput().toStdString();
    const QString main = user.Windows("Tarvik 2.50").value(0);
    ASSERT_TRUE(user.Key(dialog, "space"));
    // The new task brings the task list to the front, which takes the left pane's room; the
    // Properties page brings the archive pane back.
    ASSERT_TRUE(RealWindowDriver::WaitUntil([&] { return TaskStatus(user) >= 0; }, 30000));
    ASSERT_TRUE(user.ShowView("tsProperties"));

    // The tree shows the archive and its host folder while the task runs. The host folder is
    // opened from the keyboard (the archive's row chosen, "*" opens what lies below it), and more
    // rows come as files are packed.
    constexpr int kZipped = 6;
    QStringList rows;
    auto shown = [&] { return (rows = user.ShownRows("tvZip")).size(); };
    ASSERT_TRUE(RealWindowDriver::WaitUntil([&] { return shown() >= 2; }, 30000)) << rows.join(" | ").toStdString();
    ASSERT_TRUE(rows.value(0).endsWith(".zip") && rows.value(1) == "  " + host) << rows.join(" | ").toStdString();
    ASSERT_TRUE(user.Keys(main, {"Home", "asterisk"}));
    int early = 0;
    ASSERT_TRUE(RealWindowDriver::WaitUntil([&] { return (early = shown()) > 2; }, 30000))
        << rows.join(" | ").toStdString();
    EXPECT_NE(TaskStatus(user), kZipped) << "the task ended before its archive was seen filling";
    ASSERT_TRUE(RealWindowDriver::WaitUntil([&] { return TaskStatus(user) == kZipped; }, 60000))
        << "status " << TaskStatus(user) << "\n"
        << user.ProgramOutput().toStdString();
    ASSERT_TRUE(user.AnswerCompletionMessage(10000));
    // The archive, its host folder and the host's files (a page with its title) and "slow"
    // folder. The tree takes new nodes in batches of a quarter second.
    auto below = [&] {
        QStringList files = rows.mid(2);
        files.sort();
        return files;
    };
    const QStringList packed = {"    a.html   (A)", "    b.html   (B)", "    dot.gif",
                                "    index.html   (Fixture Home)", "    slow"};
    EXPECT_TRUE(RealWindowDriver::WaitUntil([&] { return shown() == 7 && below() == packed; }, 10000))
        << rows.join(" | ").toStdString();
    EXPECT_EQ(rows.value(1), "  " + host);
    EXPECT_GT(rows.size(), early);

    // The archive's row chosen in the tree, Ctrl+U opens the Unzip dialog; Enter unzips all.
    ASSERT_TRUE(user.ShowView("tvZip"));
    ASSERT_TRUE(user.Keys(main, {"Home", "ctrl+u"}));
    const QString unzip = user.WaitForWindow("Unzip");
    ASSERT_FALSE(unzip.isEmpty()) << user.ProgramOutput().toStdString();
    ASSERT_TRUE(user.Key(unzip, "Return"));
    // The extraction runs once the dialog has gone.
    ASSERT_TRUE(RealWindowDriver::WaitUntil([&] { return FilesBelow(unzipTo).size() >= 5; }, 20000))
        << FilesBelow(unzipTo).join(", ").toStdString();
    EXPECT_EQ(FilesBelow(unzipTo), QStringList({host + "/a.html", host + "/b.html", host + "/dot.gif",
                                                host + "/index.html", host + "/slow/big.gif"}));
    QFile copy(unzipTo + host + "/slow/big.gif");
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), QByteArray(64 * 1024, 'x'));
    EXPECT_EQ(user.Quit(), 0) << user.ProgramOutput().toStdString();
}
