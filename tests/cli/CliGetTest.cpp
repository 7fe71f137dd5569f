/*
 * Runs tarvik-cli get, run and report as a separate process while this process serves a small site
 * from a TestHttpServer. The site is two linked pages and a 300000-byte generated image; each test
 * checks the exit status, the completion text on the standard output, the single error line and
 * the copied files under a folder named after host and port. One test stops a run with SIGINT
 * while the image transfer stalls, then resumes it from the task file left in the program's home
 * folder.
 */
#include "CliRunner.h"
#include "support/QtPrinters.h"
#include "support/TestHttpServer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>

namespace {

// The command-line program with its own home folder, run while this process serves the site.
class CliGet : public ::testing::Test {
protected:
    // index.html links a.htm and the image, and a.htm links back, so a full copy holds two pages
    // and big.gif.
    void SetUp() override {
        server.route("/index.html",
                     TestHttpReply::Html("<title>Home</title><a href=a.htm>a</a><img src=big.gif>"));
        server.route("/a.htm", TestHttpReply::Html("<a href=index.html>home</a>"));
        server.route("/big.gif", TestHttpReply::Generated(300000));
    }

    void Start(QProcess& p, const QStringList& args) { StartTarvikCli(p, home.path(), args); }

    // Waits up to a minute and reads both outputs only after the process ends, so a hung run shows
    // up as a failed wait; returns the exit code.
    int Run(const QStringList& args, QString* out = nullptr, QString* err = nullptr) {
        QProcess p;
        Start(p, args);
        EXPECT_TRUE(p.waitForFinished(60000));
        if (out)
            *out = QString::fromUtf8(p.readAllStandardOutput());
        if (err)
            *err = QString::fromUtf8(p.readAllStandardError());
        return p.exitCode();
    }

    static QByteArray ReadFile(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    TestHttpServer server;
    // home is the program's own home, where task files go; copy is the target folder for
    // --intranet copies.
    QTemporaryDir home;
    QTemporaryDir copy;
};

} // namespace

TEST_F(CliGet, CopiesASiteIntoAFolderAndReportsTheCompletion) {
    QString out, err;
    ASSERT_EQ(
        Run({"get", server.url("/index.html"), "--intranet", copy.path(), "--connections", "2"}, &out, &err),
        0)
        << err.toStdString();
    EXPECT_TRUE(out.contains("Tarvik Task Completed.")) << out.toStdString();
    EXPECT_TRUE(out.contains("Pages:\n    2 downloaded\n    0 not found"));
    // Copies go into a folder named host+port below the target.
    const QString site = copy.path() + "/127.0.0.1+" + QString::number(server.port()) + "/";
    // PatternBytes(0, 300000) is the content the generated reply sends, so equality means the
    // image arrived whole.
    EXPECT_EQ(ReadFile(site + "big.gif"), TestHttpServer::PatternBytes(0, 300000));
    // Either quoting of the rewritten link is accepted.
    EXPECT_TRUE(ReadFile(site + "index.html").contains("href=a.htm") ||
                ReadFile(site + "index.html").contains("href=\"a.htm\""));
    // A run for one run's sake leaves the stored number of connections alone.
    QString settings;
    // settings prints NAME=VALUE; the --connections 2 given to this run must not have been saved
    // there.
    Run({"settings", "Connections"}, &settings);
    EXPECT_NE(settings, "Connections=2\n");
}

// How a run ended is told by the exit status, with a line naming what went wrong beside the
// completion message, which stays as it is.
TEST_F(CliGet, TheExitStatusTellsHowTheRunEnded) {
    server.route("/broken.html", TestHttpReply::Html("<a href=gone.htm>gone</a><img src=big.gif>"));
    // A port nothing listens on, so the start page is refused.
    const QByteArray refused = "http://127.0.0.1:" + QByteArray::number(TestHttpServer::ClosedPort()) + "/";
    const struct {
        QByteArray start;
        int status;
        QString line; // on the error output; empty: nothing there
        QString pages;
    } cases[] = {
        {server.url("/index.html"), kCompleted, "", "Pages:\n    2 downloaded\n    0 not found"},
        {server.url("/broken.html"), kCompletedWithFailedItems,
         "tarvik-cli: 1 item not found; \"tarvik-cli report ", "Pages:\n    1 downloaded\n    1 not found"},
        {server.url("/missing.html"), kNothingCopied,
         "tarvik-cli: nothing copied: the start page " + server.url("/missing.html") +
             " failed: 404 Not Found",
         "Pages:\n    0 downloaded\n    1 not found"},
        {refused, kNothingCopied,
         "tarvik-cli: nothing copied: the start page " + refused + " failed: [10061] Connection refused",
         "Pages:\n    0 downloaded\n    1 not found"},
    };
    // Each case copies into a folder of its own. A broken link gives kCompletedWithFailedItems and
    // a failed start page gives kNothingCopied, while the completion text and page counts still
    // appear on the standard output.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start.toStdString());
        QString out, err;
        QTemporaryDir folder;
        EXPECT_EQ(Run({"get", c.start, "--intranet", folder.path()}, &out, &err), c.status)
            << err.toStdString();
        EXPECT_TRUE(out.contains("Tarvik Task Completed.\n\nTask Name: ")) << out.toStdString();
        EXPECT_TRUE(out.contains(c.pages)) << out.toStdString();
        // An error line must be the only one: it starts as given and the error output holds
        // exactly one newline.
        if (c.line.isEmpty())
            EXPECT_EQ(err, "");
        else
            EXPECT_TRUE(err.startsWith(c.line) && err.count('\n') == 1) << err.toStdString();
    }
}

// An address typed without "http://" is completed before the task is made, with a named profile
// and with one of the task's own alike, and the copy is made from it.
TEST_F(CliGet, AnAddressWithoutASchemeIsCompleted) {
    const QByteArray bare = server.hostPort() + "/index.html";
    for (const QStringList& options : {QStringList{}, QStringList{"--depth", "1"}}) {
        QTemporaryDir folder;
        QString out, err;
        ASSERT_EQ(Run(QStringList{"get", bare, "--intranet", folder.path()} + options, &out, &err), 0)
            << err.toStdString();
        // The first output line ends with the task file path, after "Task: ".
        const QString taskFile = out.section('\n', 0, 0).section("Task: ", 1);
        const QByteArray task = ReadFile(taskFile);
        // The stored URL has the scheme added; its line may end in CRLF or LF.
        EXPECT_TRUE(task.contains("\nURL=" + server.url("/index.html") + "\r\n") ||
                    task.contains("\nURL=" + server.url("/index.html") + "\n"))
            << task.toStdString();
        EXPECT_TRUE(out.contains("URL: " + server.url("/index.html") + "\n"));
        EXPECT_TRUE(
            QFile::exists(folder.path() + "/127.0.0.1+" + QString::number(server.port()) + "/big.gif"));
    }
}

TEST_F(CliGet, RefusesBadInputWithAReason) {
    const struct {
        QStringList args;
        QString reason;
    } cases[] = {
        {{"get", "ftp://host/file"}, "Invalid URL."},
        {{"get", "https://host/"},
         "tarvik-cli: secure sites (https) are off: add --https, or tick \"Allow Secure Sites\" on the "
         "Connection page of the Options\n"},
        {{"get", "HTTPS://host/x.html", "--profile", "Whole Site"}, "secure sites (https) are off"},
        {{"get"}, "get needs an address"},
        {{"get", "http://127.0.0.1/", "--profile", "No Such"}, "no profile named No Such"},
        {{"get", "http://127.0.0.1/", "--connections", "40"}, "a bad value for --connections"},
        {{"run", "/nowhere/x.tkt"}, "run needs an existing task file"},
    };
    // Each refusal exits with kBadInput and names its reason, matched as a substring; the full
    // https text also carries its newline.
    for (const auto& c : cases) {
        QString err;
        EXPECT_EQ(Run(c.args, nullptr, &err), kBadInput) << c.args.join(' ').toStdString();
        EXPECT_TRUE(err.contains(c.reason)) << err.toStdString();
        // One line says it all.
        EXPECT_EQ(err.count('\n'), 1) << err.toStdString();
    }
}

TEST_F(CliGet, InterruptStopsTheRunAndResumeFinishesIt) {
    TestHttpReply stalled = TestHttpReply::Generated(300000);
    // The image reply stops after its first 2000 bytes, keeping the run busy until the signal
    // arrives.
    stalled.stallAfter = 2000;
    server.route("/big.gif", stalled);
    QProcess p;
    Start(p, {"get", server.url("/index.html"), "--intranet", copy.path()});
    // Wait until the stalled transfer is under way (HEAD and GET of the image).
    QDeadlineTimer deadline(20000);
    // Counts GET requests for the image among those the server has received so far.
    auto gets = [&] {
        int n = 0;
        for (const QByteArray& r : server.requests())
            n += r.startsWith("GET /big.gif") ? 1 : 0;
        return n;
    };
    while (gets() == 0 && !deadline.hasExpired())
        QThread::msleep(20);
    ASSERT_GT(gets(), 0);
    ::kill(pid_t(p.processId()), SIGINT);
    ASSERT_TRUE(p.waitForFinished(30000));
    // SIGINT must end the run as stopped, with its own exit status and message.
    EXPECT_EQ(p.exitCode(), kStopped);
    EXPECT_TRUE(p.readAllStandardError().contains("tarvik-cli: Download Stopped: "));
    // The task is stored as 127_0.tkt under Tasks/General, and after the stop it is expected to
    // hold Status=3.
    const QString taskFile = home.path() + "/Tasks/General/127_0.tkt";
    EXPECT_TRUE(ReadFile(taskFile).contains("Status=3")) << ReadFile(taskFile).toStdString();

    // The image is served whole again so the resumed run can finish it.
    server.route("/big.gif", TestHttpReply::Generated(300000));
    QString out;
    // Resume runs from the task file and must end with the full image in the same copy folder.
    ASSERT_EQ(Run({"run", taskFile, "--mode", "resume"}, &out), 0);
    EXPECT_TRUE(out.contains("Tarvik Task Completed."));
    EXPECT_EQ(ReadFile(copy.path() + "/127.0.0.1+" + QString::number(server.port()) + "/big.gif"),
              TestHttpServer::PatternBytes(0, 300000));

    QString report;
    ASSERT_EQ(Run({"report", taskFile}, &report), 0);
    // report prints the path of the report it writes, and that file must exist.
    EXPECT_TRUE(QFile::exists(report.trimmed())) << report.toStdString();
}
