#include "CliRunner.h"
#include "SiteFiles.h"
#include "support/NginxServer.h"
#include "support/QtPrinters.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>

namespace {

// A site whose pages link each other by many roads to few documents: detours through other
// folders ("a/../b"), "./" and "../" forms (also above the root), other letter case, a query
// holding "../", the same links in tags that several link passes read (an AREA, a tag written by
// a script, a quoted string), names that are converted into other local names (a query, an
// ampersand, a letter outside ASCII). A crawl that kept dot segments, or read its own
// conversions, never ends on it or asks for addresses the site does not have.
void MakeDetourSite(const QString& root) {
    Write(root + "/index.html",
          "<html><head><title>Detours</title></head><body>\n"
          "<a href=\"sec02/p.html\">p2</a> <a href=\"sec01/../sec02/p.html\">p2 again</a>\n"
          "<a href=\"./sec01/p.html\">p1</a> <a href=\"SEC01/P.html\">p1 in capitals</a>\n"
          "<a href=\"./../sec01/q.html\">q1 above the root</a> <a href=\"sec01/./q.html\">q1 again</a>\n"
          "<a href=\"list.html?page=2\">list</a> <a href=\"sec02/../list.html?page=2\">list again</a>\n"
          "<a href=\"list.html?next=../sec01/p.html\">list with dots in its query</a>\n"
          "<img src=\"img/../img/logo.gif\"> <img src=\"img/logo.gif\">\n"
          "<map name=m><area shape=rect href=\"sch\xC3\xB6n/p.htm\"><area href=\"x&amp;y.htm\"></map>\n"
          "<script>document.write('<a href=\"q.cgi?p=9\">q</a>');</script>\n"
          "</body></html>\n");
    Write(root + "/sec01/p.html",
          "<html><body><a href=\"../sec02/../sec01/q.html\">q1</a> <a href=\"./q.html\">q1</a>\n"
          "<a href=\"../index.html\">home</a> <a href=\"../../../sec02/p.html\">p2</a>\n"
          "<a href=\"p.html#top\">top</a> <img src=\"../img/./logo.gif\">\n"
          "<area href=\"../x&amp;y.htm\"></body></html>\n");
    Write(root + "/sec01/q.html",
          "<html><body><a href=\"../sec01/../sec02/../sec01/p.html\">p1</a>\n"
          "<a href=\"sub/../../list.html?page=2\">list</a> <a href=\"../item.php?id=4\">item</a>\n"
          "<a href=\"../Sch\xC3\xB6n/../sch\xC3\xB6n/p.htm\">s</a></body></html>\n");
    Write(root + "/sec02/p.html",
          "<html><body><a href=\"../sec01/./../sec02/p.html\">self</a> <a href=\"../SEC01/q.html\">q1</a>\n"
          "<a href=\"../item.php?id=4\">item</a> <a href=\"./../sec02/../index.html\">home</a></body></html>\n");
    Write(root + "/list.html", "<html><body><a href=\"index.html\">home</a> <a href=\"sec01/p.html\">p1</a>"
                               "</body></html>\n");
    Write(root + "/item.php", "<html><body><a href=\"sec01/../sec01/p.html\">p1</a></body></html>\n");
    Write(root + "/q.cgi", "<html><body><a href=\"./index.html\">home</a></body></html>\n");
    Write(root + "/sch\xC3\xB6n/p.htm", "<html><body><a href=\"../x&amp;y.htm\">x</a></body></html>\n");
    Write(root + "/x&y.htm", "<html><body><a href=\"./sch\xC3\xB6n/./p.htm\">s</a></body></html>\n");
    Write(root + "/img/logo.gif", QByteArray(700, 'L'));
}

// The documents of the site, each by the one address a crawl asks for, as nginx logs it (bytes
// above 0x7F written "\xHH").
const QStringList kDocuments = {
    "/index.html",    "/sec02/p.html",       "/sec01/p.html", "/sec01/q.html", "/list.html?page=2",
    "/list.html?next=../sec01/p.html", "/img/logo.gif", "/sch\\xC3\\xB6n/p.htm", "/x&y.htm", "/q.cgi?p=9",
    "/item.php?id=4",
};

class DetourSite : public ::testing::Test {
protected:
    void SetUp() override {
        if (!NginxServer::Available())
            GTEST_SKIP() << "nginx is not installed";
        MakeDetourSite(site.path());
        nginx = std::make_unique<NginxServer>(site.path());
        ASSERT_TRUE(nginx->started()) << nginx->error().toStdString();
    }

    int Run(const QStringList& args) {
        const CliResult r = RunTarvikCli(home.path(), args);
        if (r.exitCode != kCompleted)
            ADD_FAILURE() << args.join(' ').toStdString() << "\n" << r.out.toStdString() << r.err.toStdString();
        return r.exitCode;
    }
    QStringList Get(const QString& folder, const QString& category, const QStringList& more = {}) {
        return QStringList{"get", nginx->url("/index.html"), "--intranet", folder, "--category", category} + more;
    }
    QString TaskFile(const QString& category) const {
        return home.path() + "/Tasks/" + category + "/127_0.tkt";
    }
    // The requests nginx logged since `from`, as "METHOD PATH" (bytes of the path as sent).
    QStringList Requests(qsizetype from = 0) const {
        QStringList requests;
        for (const QString& line : nginx->accessLog().mid(from))
            requests << line.section(' ', 0, 1);
        return requests;
    }

    QTemporaryDir site;
    QTemporaryDir home;
    QTemporaryDir copy;
    std::unique_ptr<NginxServer> nginx;
};

} // namespace

TEST_F(DetourSite, EveryDocumentIsAskedForOnceByItsOwnAddressAndTheCopyBrowsesOffline) {
    ASSERT_EQ(Run(Get(copy.path(), "Once", {"--connections", "4"})), kCompleted);

    QStringList expected;
    for (const QString& document : kDocuments)
        expected << "HEAD " + document << "GET " + document;
    QStringList requests = Requests();
    for (const QString& r : requests) {
        // No detour and no local name of a converted link ever reaches the server.
        EXPECT_FALSE(r.contains("/./") || r.contains("/../") || r.endsWith("/.") || r.endsWith("/..")) << r.toStdString();
        EXPECT_FALSE(r.contains("%C2%BF") || r.contains("\xC2\xBF") || r.contains("%25"))
            << r.toStdString();
    }
    requests.sort();
    expected.sort();
    EXPECT_EQ(requests, expected);
    EXPECT_EQ(BrokenLinks(copy.path(), {}), QStringList());
}

TEST_F(DetourSite, UpdatedTwiceOrKilledAndResumedItEndsWithTheSameCopy) {
    ASSERT_EQ(Run(Get(copy.path(), "Ref")), kCompleted);
    const auto expected = Tree(copy.path());
    ASSERT_GE(expected.size(), kDocuments.size());

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const qsizetype from = nginx->accessLog().size();
        ASSERT_EQ(Run({"run", TaskFile("Ref"), "--mode", "update"}), kCompleted);
        // Nothing changed: every document is asked about once, and none is fetched.
        QStringList heads;
        for (const QString& document : kDocuments)
            heads << "HEAD " + document;
        QStringList requests = Requests(from);
        requests.sort();
        heads.sort();
        EXPECT_EQ(requests, heads);
        EXPECT_EQ(Tree(copy.path()), expected);
    }

    QRandomGenerator random(20261213);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        QTemporaryDir target;
        const QString category = "Killed" + QString::number(round);
        QProcess p;
        StartTarvikCli(p, home.path(), Get(target.path(), category, {"--connections", "2"}));
        QThread::msleep(20 + random.bounded(150));
        ::kill(pid_t(p.processId()), SIGKILL);
        p.waitForFinished(10000);
        if (!QFileInfo::exists(TaskFile(category)))
            continue; // killed before the task was made
        ASSERT_EQ(Run({"run", TaskFile(category), "--mode", "resume"}), kCompleted);
        EXPECT_EQ(Tree(target.path()), expected);
    }
}
