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
    void SetUp() override {
        server.route("/index.html",
                     TestHttpReply::Html("<title>Home</title><a href=a.htm>a</a><img src=big.gif>"));
        server.route("/a.htm", TestHttpReply::Html("<a href=index.html>home</a>"));
        server.route("/big.gif", TestHttpReply::Generated(300000));
    }

    void Start(QProcess& p, const QStringList& args) { StartTarvikCli(p, home.path(), args); }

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
    const QString site = copy.path() + "/127.0.0.1/";
    EXPECT_EQ(ReadFile(site + "big.gif"), TestHttpServer::PatternBytes(0, 300000));
    EXPECT_TRUE(ReadFile(site + "index.html").contains("href=a.htm") ||
                ReadFile(site + "index.html").contains("href=\"a.htm\""));
    // A run for one run's sake leaves the stored number of connections alone.
    QString settings;
    Run({"settings", "Connections"}, &settings);
    EXPECT_NE(settings, "Connections=2\n");
}

TEST_F(CliGet, RefusesBadInputWithAReason) {
    const struct {
        QStringList args;
        QString reason;
    } cases[] = {
        {{"get", "ftp://host/file"}, "Invalid URL."},
        {{"get", "https://host/"}, "Invalid URL."},
        {{"get"}, "get needs an address"},
        {{"get", "http://127.0.0.1/", "--profile", "No Such"}, "no profile named No Such"},
        {{"get", "http://127.0.0.1/", "--connections", "40"}, "a bad value for --connections"},
        {{"run", "/nowhere/x.tkt"}, "run needs an existing task file"},
    };
    for (const auto& c : cases) {
        QString err;
        EXPECT_NE(Run(c.args, nullptr, &err), 0) << c.args.join(' ').toStdString();
        EXPECT_TRUE(err.contains(c.reason)) << err.toStdString();
    }
}

TEST_F(CliGet, InterruptStopsTheRunAndResumeFinishesIt) {
    TestHttpReply stalled = TestHttpReply::Generated(300000);
    stalled.stallAfter = 2000;
    server.route("/big.gif", stalled);
    QProcess p;
    Start(p, {"get", server.url("/index.html"), "--intranet", copy.path()});
    // Wait until the stalled transfer is under way (HEAD and GET of the image).
    QDeadlineTimer deadline(20000);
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
    EXPECT_NE(p.exitCode(), 0);
    const QString taskFile = home.path() + "/Tasks/General/127_0.tkt";
    EXPECT_TRUE(ReadFile(taskFile).contains("Status=3")) << ReadFile(taskFile).toStdString();

    server.route("/big.gif", TestHttpReply::Generated(300000));
    QString out;
    ASSERT_EQ(Run({"run", taskFile, "--mode", "resume"}, &out), 0);
    EXPECT_TRUE(out.contains("Tarvik Task Completed."));
    EXPECT_EQ(ReadFile(copy.path() + "/127.0.0.1/big.gif"), TestHttpServer::PatternBytes(0, 300000));

    QString report;
    ASSERT_EQ(Run({"report", taskFile}, &report), 0);
    EXPECT_TRUE(QFile::exists(report.trimmed())) << report.toStdString();
}
