#include "CliRunner.h"
#include "SiteFiles.h"
#include "support/NginxServer.h"
#include "support/QtPrinters.h"
#include "support/TestCertificates.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <gtest/gtest.h>

#include <csignal>

namespace {

// A small site with what a crawler meets: a chain of pages in a folder, shared and per-page
// images (one with a blank in its name), a style sheet, a frameset, a query link, a redirect and
// a page that does not exist.
void MakeSite(const QString& root, int chain) {
    Write(
        root + "/index.html",
        "<html><head><title>Fixture Home</title><link rel=stylesheet href=\"style.css\"></head>\n"
        "<body background=\"img/bg.gif\"><a href=\"sec/p1.html\">chain</a> <a href='frames.html'>frames</a>\n"
        "<a href=list.html?page=2>list</a> <a href=\"old.html\">moved</a> <a href=\"missing.html\">gone</a>\n"
        "<a href=\"moved/p3.html\">moved away</a>\n"
        "<a href=\"http://offsite.invalid/x.html\">away</a> <a href=\"mailto:me@example.invalid\">mail</a>\n"
        "<img src=\"img/logo.gif\" alt=\"logo\"></body></html>\n");
    for (int i = 1; i <= chain; ++i) {
        QByteArray page = "<html><head><title>Page " + QByteArray::number(i) + "</title></head><body>\n";
        if (i < chain)
            page += "<a href=\"p" + QByteArray::number(i + 1) + ".html\">next</a>\n";
        page += "<a href=\"../index.html\">home</a> <img src=\"../img/logo.gif\">\n";
        page += "<img src=\"img/pic%20" + QByteArray::number(i) + ".gif\"></body></html>\n";
        Write(root + "/sec/p" + QString::number(i) + ".html", page);
        Write(root + "/sec/img/pic " + QString::number(i) + ".gif", QByteArray(500 + i, char('a' + i % 26)));
    }
    Write(root + "/frames.html",
          "<html><frameset cols=\"50%,50%\"><frame src=\"fa.html\"><frame src=\"fb.html\">"
          "</frameset></html>\n");
    Write(root + "/fa.html", "<html><body><a href=\"fa-child.html\">child</a></body></html>\n");
    Write(root + "/fb.html", "<html><body>B</body></html>\n");
    Write(root + "/fa-child.html", "<html><body>child</body></html>\n");
    Write(root + "/list.html", "<html><body><a href=\"index.html\">home</a></body></html>\n");
    Write(root + "/new.html", "<html><body>moved here</body></html>\n");
    Write(root + "/style.css", "body { color: black }\n");
    Write(root + "/img/logo.gif", QByteArray(3000, 'L'));
    Write(root + "/img/bg.gif", QByteArray(100, 'B'));
}

const char* const kRedirect = "    location = /old.html { return 302 /new.html; }\n"
                              "    location = /moved/p3.html { return 302 /sec/p3.html; }\n"
                              // Only for requests that ask for it (the fast protocol's).
                              "    gzip on; gzip_types text/css; gzip_min_length 1;\n";

// Entry name -> content of every entry of an archive, unpacked by a tool of its own.
QMap<QString, QByteArray> ArchiveTree(const QString& archive) {
    QTemporaryDir unpacked;
    QProcess unzip;
    unzip.start("unzip", {"-q", "-o", archive, "-d", unpacked.path()});
    if (!unzip.waitForFinished(60000) || unzip.exitCode() != 0) {
        ADD_FAILURE() << "unzip " << archive.toStdString() << ": " << unzip.readAllStandardError().toStdString();
        return {};
    }
    return Tree(unpacked.path());
}

// Files beside an archive that a write of it left behind ("site.zip.Ab12Cd").
QStringList LeftoversBeside(const QString& archive) {
    const QFileInfo info(archive);
    return info.absoluteDir().entryList({info.fileName() + ".*"}, QDir::Files | QDir::Hidden);
}

class SiteMirror : public ::testing::Test {
protected:
    void SetUp() override {
        if (!NginxServer::Available())
            GTEST_SKIP() << "nginx is not installed";
        MakeSite(site.path(), 12);
        nginx = std::make_unique<NginxServer>(site.path(), kRedirect);
        ASSERT_TRUE(nginx->started()) << nginx->error().toStdString();
    }

    void Start(QProcess& p, const QStringList& args) { StartTarvikCli(p, home.path(), args); }

    int Run(const QStringList& args, QString* out = nullptr) {
        QProcess p;
        Start(p, args);
        EXPECT_TRUE(p.waitForFinished(120000));
        const QString o = QString::fromUtf8(p.readAllStandardOutput());
        const QString e = QString::fromUtf8(p.readAllStandardError());
        if (out)
            *out = o;
        if (p.exitCode() != kCompleted && p.exitCode() != kCompletedWithFailedItems)
            ADD_FAILURE() << args.join(' ').toStdString() << "\n" << o.toStdString() << e.toStdString();
        return p.exitCode();
    }

    QString TaskFile() const { return home.path() + "/Tasks/General/127_0.tkt"; }
    // A server on another port than 80 has its port in its folder's name.
    QString Copy(const QString& folder) const {
        return folder + "/127.0.0.1+" + QString::number(nginx->port()) + "/";
    }

    QTemporaryDir site;
    QTemporaryDir home;
    QTemporaryDir copy;
    std::unique_ptr<NginxServer> nginx;
};

} // namespace

TEST_F(SiteMirror, MirrorsTheSiteIntoAFolderThatBrowsesOffline) {
    QString out;
    ASSERT_EQ(Run({"get", nginx->url("/index.html"), "--intranet", copy.path(), "--connections", "4"}, &out),
              kCompletedWithFailedItems);
    const QString c = Copy(copy.path());
    for (const char* name : {"index.html", "sec/p1.html", "sec/p12.html", "sec/img/pic 7.gif", "img/logo.gif",
                             "img/bg.gif", "style.css", "frames.html", "fa.html", "fb.html", "fa-child.html",
                             "old.html", "list.html¿page=2.html"})
        EXPECT_TRUE(QFileInfo::exists(c + QString::fromUtf8(name))) << name;
    EXPECT_FALSE(QFileInfo::exists(c + "missing.html"));
    EXPECT_TRUE(ReadFile(c + "old.html").contains("moved here")); // the redirect's target
    EXPECT_EQ(ReadFile(c + "sec/img/pic 7.gif"), ReadFile(site.path() + "/sec/img/pic 7.gif"));
    EXPECT_EQ(BrokenLinks(copy.path(), {"missing.html"}), QStringList());
    EXPECT_FALSE(QFileInfo::exists(copy.path() + "/offsite.invalid"));

    // 12 chain pages, index, frames, fa, fb, fa-child, list, old, moved/p3: 20 pages and one not
    // found. The page a redirect brought from another folder still links where it meant to.
    EXPECT_TRUE(out.contains("Pages:\n    20 downloaded\n    1 not found")) << out.toStdString();
    EXPECT_TRUE(QFileInfo::exists(c + "moved/p3.html"));
    EXPECT_TRUE(out.contains("Resources:\n    15 downloaded\n    0 not found")) << out.toStdString();
    const QByteArray task = ReadFile(TaskFile());
    EXPECT_TRUE(task.contains("Status=7"));
    EXPECT_TRUE(task.contains("Start Page Title=Fixture Home"));
    EXPECT_TRUE(task.contains("Page Errors=1"));
    const QByteArray queue = ReadFile(home.path() + "/Tasks/General/127_0.dwn");
    EXPECT_EQ(queue.count("\r\n"), 2 * 36); // two lines per item
}

TEST_F(SiteMirror, PacksTheCopyIntoAnArchive) {
    const QString zip = copy.path() + "/site.zip";
    ASSERT_EQ(Run({"get", nginx->url("/index.html"), "--zip", zip}), kCompletedWithFailedItems);
    QProcess test;
    test.start("unzip", {"-t", zip});
    ASSERT_TRUE(test.waitForFinished(30000));
    EXPECT_EQ(test.exitCode(), 0) << test.readAllStandardOutput().toStdString();
    QProcess extract;
    extract.start("unzip", {"-q", zip, "-d", copy.path() + "/x"});
    ASSERT_TRUE(extract.waitForFinished(30000));
    EXPECT_TRUE(QFileInfo::exists(Copy(copy.path() + "/x") + "sec/p12.html"));
    EXPECT_EQ(BrokenLinks(copy.path() + "/x", {"missing.html"}), QStringList());
}

TEST_F(SiteMirror, AnArchiveThatCannotBeWrittenLeavesTheTaskIncompleteUntilAResumePacksIt) {
    const QString reference = copy.path() + "/reference.zip";
    ASSERT_EQ(Run({"get", nginx->url("/index.html"), "--zip", reference, "--category", "Ref"}),
              kCompletedWithFailedItems);

    // A file stands where the archive's folder would be.
    const QString blocker = copy.path() + "/blocked";
    Write(blocker, "a file");
    const QString zip = blocker + "/site.zip";
    const CliResult failed = RunTarvikCli(home.path(), {"get", nginx->url("/index.html"), "--zip", zip});
    EXPECT_EQ(failed.exitCode, kStopped);
    EXPECT_FALSE(failed.out.contains("Tarvik Task Completed.")) << failed.out.toStdString();
    EXPECT_TRUE(failed.err.contains("Could not write the archive " + zip + ":")) << failed.err.toStdString();
    EXPECT_TRUE(ReadFile(TaskFile()).contains("Status=4")) << ReadFile(TaskFile()).constData();
    // The downloads are kept for the next run, in the task's own folder.
    const QStringList kept = QDir(home.path() + "/tmp/Tarvik/Tasks").entryList({"127_0-*"}, QDir::Dirs);
    ASSERT_EQ(kept.size(), 1);
    const QString taskFolder = home.path() + "/tmp/Tarvik/Tasks/" + kept[0] + "/";
    const QStringList hosts = QDir(taskFolder).entryList({"127.0.0.1*"}, QDir::Dirs);
    ASSERT_EQ(hosts.size(), 1);
    EXPECT_TRUE(QFileInfo::exists(taskFolder + hosts[0] + "/index.html"));

    // Once the folder can be made, a resume packs what waits, and fetches nothing again.
    ASSERT_TRUE(QFile::remove(blocker));
    const int logged = int(nginx->accessLog().size());
    ASSERT_EQ(Run({"run", TaskFile(), "--mode", "resume"}), kCompletedWithFailedItems);
    EXPECT_EQ(nginx->accessLog().size(), logged);
    EXPECT_TRUE(ReadFile(TaskFile()).contains("Status=6"));
    EXPECT_EQ(ArchiveTree(zip), ArchiveTree(reference));
    EXPECT_TRUE(LeftoversBeside(zip).isEmpty()) << LeftoversBeside(zip).join(' ').toStdString();
    // Packed whole: the program's exit let the task's folder go.
    EXPECT_FALSE(QFileInfo::exists(home.path() + "/tmp/Tarvik/Tasks/" + kept[0]));
}

TEST_F(SiteMirror, UpdatingAnUnchangedSiteAsksConditionallyAndRewritesNothing) {
    ASSERT_EQ(Run({"get", nginx->url("/index.html"), "--intranet", copy.path()}), kCompletedWithFailedItems);
    const auto before = Tree(copy.path());
    const int logged = int(nginx->accessLog().size());
    ASSERT_EQ(Run({"run", TaskFile(), "--mode", "update"}), kCompletedWithFailedItems);
    const QStringList requests = nginx->accessLog().mid(logged);
    ASSERT_FALSE(requests.isEmpty());
    for (const QString& r : requests) {
        EXPECT_FALSE(r.startsWith("GET")) << r.toStdString();
        if (!r.contains("/missing.html") && !r.contains("/old.html") && !r.contains("/moved/")) {
            EXPECT_TRUE(r.contains(" 304 ")) << r.toStdString();
        }
    }
    EXPECT_EQ(Tree(copy.path()), before);
}

// "METHOD PATH STATUS" of the logged requests, sorted, with every HEAD written as a GET.
QStringList AsGets(const QStringList& log, bool headsOnly) {
    QStringList requests;
    for (const QString& line : log) {
        const QStringList words = line.split(' ');
        if (headsOnly && words[0] != "HEAD")
            continue;
        requests << "GET " + words.value(1) + " " + words.value(2);
    }
    requests.sort();
    return requests;
}

TEST_F(SiteMirror, TheFastProtocolMakesTheSameCopyWithOneGetPerItemOnKeptConnections) {
    QTemporaryDir reference;
    ASSERT_EQ(Run({"get", nginx->url("/index.html"), "--intranet", reference.path(), "--category", "Ref",
                   "--connections", "4"}),
              kCompletedWithFailedItems);
    const QStringList plain = nginx->accessLog();
    const int logged = int(plain.size());
    QString out;
    ASSERT_EQ(Run({"get", nginx->url("/index.html"), "--intranet", copy.path(), "--connections", "4", "--fast"}, &out),
              kCompletedWithFailedItems);
    EXPECT_EQ(Tree(copy.path()), Tree(reference.path()));
    EXPECT_TRUE(out.contains("Pages:\n    20 downloaded\n    1 not found")) << out.toStdString();

    // Every request the plain run began with a HEAD is one GET now, and nothing else is asked.
    const QStringList fast = nginx->accessLog().mid(logged);
    EXPECT_EQ(AsGets(fast, false), AsGets(plain, true));
    for (const QString& r : fast)
        EXPECT_TRUE(r.startsWith("GET ")) << r.toStdString();
    // Each slot keeps its connection: never more than the connections asked for, and pages
    // come compressed.
    QSet<QString> connections;
    int coded = 0;
    for (const QString& line : nginx->connectionLog().mid(logged)) {
        connections.insert(line.section(' ', 0, 0));
        coded += line.contains("\"gzip\"") ? 1 : 0;
    }
    EXPECT_LE(connections.size(), 4);
    EXPECT_GT(coded, 0);
}

TEST_F(SiteMirror, UpdatingWithTheFastProtocolAsksConditionallyAndFetchesOnlyWhatChanged) {
    ASSERT_EQ(Run({"get", nginx->url("/index.html"), "--intranet", copy.path(), "--fast"}), kCompletedWithFailedItems);
    auto before = Tree(copy.path());
    // One image changes, with a later date.
    const QString changed = site.path() + "/sec/img/pic 3.gif";
    Write(changed, "a new picture");
    QFile file(changed);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(3600), QFileDevice::FileModificationTime));
    file.close();
    const int logged = int(nginx->accessLog().size());

    ASSERT_EQ(Run({"run", TaskFile(), "--mode", "update", "--fast"}), kCompletedWithFailedItems);

    const QStringList requests = nginx->accessLog().mid(logged);
    ASSERT_FALSE(requests.isEmpty());
    for (const QString& r : requests) {
        EXPECT_TRUE(r.startsWith("GET ")) << r.toStdString();
        if (r.contains("/missing.html") || r.contains("/old.html") || r.contains("/moved/"))
            continue;
        EXPECT_FALSE(r.endsWith("\"\"")) << "no date asked with: " << r.toStdString();
        EXPECT_TRUE(r.contains(r.contains("/pic%203.gif") ? " 200 " : " 304 ")) << r.toStdString();
    }
    const QString key = "127.0.0.1+" + QString::number(nginx->port()) + "/sec/img/pic 3.gif";
    ASSERT_TRUE(before.contains(key));
    before[key] = "a new picture";
    EXPECT_EQ(Tree(copy.path()), before);
}

TEST_F(SiteMirror, RecoveryRetriesOnlyTheFailedItems) {
    ASSERT_EQ(Run({"get", nginx->url("/index.html"), "--intranet", copy.path()}), kCompletedWithFailedItems);
    Write(site.path() + "/missing.html", "<html><body>found at last</body></html>\n");
    const int logged = int(nginx->accessLog().size());
    // Nothing is missing any more: the copy is whole.
    ASSERT_EQ(Run({"run", TaskFile(), "--mode", "retry"}), kCompleted);
    const QStringList requests = nginx->accessLog().mid(logged);
    for (const QString& r : requests)
        EXPECT_TRUE(r.contains("/missing.html")) << r.toStdString();
    EXPECT_EQ(requests.size(), 2); // HEAD and GET
    EXPECT_TRUE(QFileInfo::exists(Copy(copy.path()) + "missing.html"));
}

TEST_F(SiteMirror, AMapFetchesPagesOnly) {
    ASSERT_EQ(Run({"get", nginx->url("/index.html"), "--intranet", copy.path(), "--map"}),
              kCompletedWithFailedItems);
    const QString c = Copy(copy.path());
    EXPECT_TRUE(QFileInfo::exists(c + "sec/p12.html"));
    EXPECT_FALSE(QFileInfo::exists(c + "img/logo.gif"));
    EXPECT_FALSE(QFileInfo::exists(c + "style.css"));
}

TEST_F(SiteMirror, DepthZeroTakesFramesAndImagesButNoLinkedPages) {
    Write(site.path() + "/start.html",
          "<html><frameset><frame src=\"fa.html\"><frame src=\"fb.html\"></frameset>"
          "<img src=\"img/logo.gif\"><a href=\"sec/p1.html\">p1</a></html>\n");
    ASSERT_EQ(Run({"get", nginx->url("/start.html"), "--intranet", copy.path(), "--depth", "0"}), kCompleted);
    const QString c = Copy(copy.path());
    EXPECT_TRUE(QFileInfo::exists(c + "fa.html"));
    EXPECT_TRUE(QFileInfo::exists(c + "fb.html"));
    EXPECT_TRUE(QFileInfo::exists(c + "img/logo.gif"));
    EXPECT_FALSE(QFileInfo::exists(c + "sec/p1.html"));
    EXPECT_FALSE(QFileInfo::exists(c + "fa-child.html"));
}

TEST_F(SiteMirror, KilledAtAnyMomentAndResumedItEndsWithTheSameCopy) {
    // The copy a run without interruption makes.
    QTemporaryDir reference;
    ASSERT_EQ(Run({"get", nginx->url("/index.html"), "--intranet", reference.path(), "--category", "Ref"}),
              kCompletedWithFailedItems);
    const auto expected = Tree(reference.path());

    QRandomGenerator random(20261212);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        QTemporaryDir target;
        QProcess p;
        Start(p, {"get", nginx->url("/index.html"), "--intranet", target.path(), "--connections", "2",
                  "--category", "Round" + QString::number(round)});
        QThread::msleep(40 + random.bounded(200));
        ::kill(pid_t(p.processId()), SIGKILL);
        p.waitForFinished(10000);
        const QString task = home.path() + "/Tasks/Round" + QString::number(round) + "/127_0.tkt";
        if (!QFileInfo::exists(task))
            continue; // killed before the task was made
        // Resumed until it completes (a second kill is part of some rounds).
        if (round == 2) {
            QProcess again;
            Start(again, {"run", task, "--mode", "resume"});
            QThread::msleep(60);
            ::kill(pid_t(again.processId()), SIGKILL);
            again.waitForFinished(10000);
        }
        ASSERT_EQ(Run({"run", task, "--mode", "resume"}), kCompletedWithFailedItems);
        EXPECT_EQ(Tree(target.path()), expected);
    }
}

namespace {

// A site of a few hundred small pages that link widely to each other, with images: large enough
// that a kill lands while many transfers, conversions and queue saves are under way at once.
void MakeWideSite(const QString& root, int pages) {
    for (int i = 0; i < pages; ++i) {
        QByteArray page = "<html><head><title>Wide " + QByteArray::number(i) + "</title></head><body>\n";
        for (int j : {i + 1, (i * 7 + 3) % pages, (i * 13 + 5) % pages})
            if (j < pages)
                page += "<a href=\"../d" + QByteArray::number(j % 9) + "/w" + QByteArray::number(j) +
                        ".html\">" + QByteArray::number(j) + "</a>\n";
        page += "<img src=\"../img/i" + QByteArray::number(i % 25) + ".gif\"></body></html>\n";
        Write(root + "/d" + QString::number(i % 9) + "/w" + QString::number(i) + ".html", page);
    }
    for (int i = 0; i < 25; ++i)
        Write(root + "/img/i" + QString::number(i) + ".gif", QByteArray(1000 + 37 * i, char('A' + i)));
    Write(root + "/index.html", "<html><body><a href=\"d0/w0.html\">start</a>\n"
                                "<a href=\"http://offsite.invalid/away.html\">away</a></body></html>\n");
}

class WideSiteMirror : public ::testing::Test {
protected:
    void SetUp() override {
        if (!NginxServer::Available())
            GTEST_SKIP() << "nginx is not installed";
        MakeWideSite(site.path(), 800);
        nginx = std::make_unique<NginxServer>(site.path());
        ASSERT_TRUE(nginx->started()) << nginx->error().toStdString();
    }
    int Run(const QStringList& args) {
        const CliResult r = RunTarvikCli(home.path(), args);
        if (r.exitCode != 0)
            ADD_FAILURE() << args.join(' ').toStdString() << "\n"
                          << r.out.toStdString() << r.err.toStdString();
        return r.exitCode;
    }

    QTemporaryDir site;
    QTemporaryDir home;
    std::unique_ptr<NginxServer> nginx;
};

} // namespace

TEST_F(WideSiteMirror, KilledAtRandomMomentsAndResumedItEndsWithTheSameCopyAndNothingElse) {
    QTemporaryDir reference;
    QElapsedTimer took;
    took.start();
    ASSERT_EQ(Run({"get", nginx->url("/index.html"), "--intranet", reference.path(), "--category", "Ref"}),
              0);
    // The rounds run on two connections, slower than the reference: a kill within the
    // reference's time always lands in the middle of a round's run.
    const qint64 runMs = std::max<qint64>(took.elapsed(), 50);
    const auto expected = Tree(reference.path());
    ASSERT_GT(expected.size(), 800);

    QRandomGenerator random(1212);
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        QTemporaryDir target;
        const QString category = "Wide" + QString::number(round);
        QProcess p;
        StartTarvikCli(p, home.path(),
                       {"get", nginx->url("/index.html"), "--intranet", target.path(), "--category", category,
                        "--connections", "2"});
        QThread::msleep(10 + random.bounded(int(runMs)));
        ::kill(pid_t(p.processId()), SIGKILL);
        p.waitForFinished(10000);
        const QString task = home.path() + "/Tasks/" + category + "/127_0.tkt";
        if (!QFileInfo::exists(task))
            continue; // killed before the task was made
        if (round % 2 == 1) {
            // Killed again while resuming.
            QProcess again;
            StartTarvikCli(again, home.path(), {"run", task, "--mode", "resume"});
            QThread::msleep(10 + random.bounded(int(runMs / 2)));
            ::kill(pid_t(again.processId()), SIGKILL);
            again.waitForFinished(10000);
        }
        ASSERT_EQ(Run({"run", task, "--mode", "resume"}), 0);
        // The same files with the same bytes: nothing lost, cut short, converted twice or left over.
        EXPECT_EQ(Tree(target.path()), expected);
        EXPECT_FALSE(QFileInfo::exists(home.path() + "/Tasks/" + category + "/127_0.parse"));
    }
}

TEST_F(WideSiteMirror, AZipRunKilledAtRandomMomentsAndResumedEndsWithTheSameArchive) {
    QTemporaryDir archives;
    const QString reference = archives.path() + "/reference.zip";
    QElapsedTimer took;
    took.start();
    ASSERT_EQ(Run({"get", nginx->url("/index.html"), "--zip", reference, "--category", "Ref"}), 0);
    const qint64 runMs = std::max<qint64>(took.elapsed(), 50);
    const auto expected = ArchiveTree(reference);
    ASSERT_GT(expected.size(), 800);

    // Each round is killed one to three times in a row at random moments before it may end; the
    // window between a file being finished and being packed is a few milliseconds wide at most
    // moments, so the rounds are many.
    QRandomGenerator random(2712);
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        const QString category = "Zip" + QString::number(round);
        const QString zip = archives.path() + "/" + category + ".zip";
        const QString task = home.path() + "/Tasks/" + category + "/127_0.tkt";
        const int kills = 1 + round % 3;
        for (int kill = 0; kill < kills; ++kill) {
            QProcess p;
            if (kill == 0)
                StartTarvikCli(p, home.path(),
                               {"get", nginx->url("/index.html"), "--zip", zip, "--category", category,
                                "--connections", "2"});
            else if (QFileInfo::exists(task))
                StartTarvikCli(p, home.path(), {"run", task, "--mode", "resume"});
            else
                break;
            QThread::msleep(10 + random.bounded(int(runMs)));
            ::kill(pid_t(p.processId()), SIGKILL);
            p.waitForFinished(10000);
        }
        if (!QFileInfo::exists(task))
            continue; // killed before the task was made
        ASSERT_EQ(Run({"run", task, "--mode", "resume"}), 0);
        // The same entries, each with the same bytes: nothing left out, cut short or converted twice.
        EXPECT_EQ(ArchiveTree(zip), expected);
        EXPECT_TRUE(LeftoversBeside(zip).isEmpty()) << LeftoversBeside(zip).join(' ').toStdString();
    }
}

TEST_F(WideSiteMirror, ZipRunsOfOneHostAtOnceAndAProgramEndingMeanwhileLeaveEachArchiveWhole) {
    QTemporaryDir archives;
    const QString reference = archives.path() + "/reference.zip";
    ASSERT_EQ(Run({"get", nginx->url("/index.html"), "--zip", reference, "--category", "Ref"}), 0);
    const auto expected = ArchiveTree(reference);
    const int logged = int(nginx->accessLog().size());

    // Two runs of the same site at once, as a window and a script might start them; a third
    // program packs a copy of its own and ends while they run.
    QProcess a, b;
    StartTarvikCli(a, home.path(), {"get", nginx->url("/index.html"), "--zip", archives.path() + "/a.zip",
                                    "--category", "A", "--connections", "3"});
    ASSERT_TRUE(a.waitForReadyRead(20000)); // its task is made
    StartTarvikCli(b, home.path(), {"get", nginx->url("/index.html"), "--zip", archives.path() + "/b.zip",
                                    "--category", "B", "--connections", "3"});
    ASSERT_TRUE(b.waitForReadyRead(20000));
    EXPECT_EQ(Run({"get", nginx->url("/d1/w1.html"), "--zip", archives.path() + "/c.zip", "--category", "C",
                   "--depth", "0"}),
              0);
    EXPECT_EQ(Run({"tasks", "C"}), 0);
    for (QProcess* p : {&a, &b}) {
        ASSERT_TRUE(p->waitForFinished(120000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardOutput().toStdString()
                                    << p->readAllStandardError().toStdString();
    }
    // Each archive holds exactly its own copy, every page converted once.
    EXPECT_EQ(ArchiveTree(archives.path() + "/a.zip"), expected);
    EXPECT_EQ(ArchiveTree(archives.path() + "/b.zip"), expected);
    // No converted link was ever read back as an address of the site.
    for (const QString& request : nginx->accessLog().mid(logged))
        EXPECT_FALSE(request.contains("/127.0.0.1/") || request.contains("offsite")) << request.toStdString();
    // Every program has let its files go.
    EXPECT_TRUE(QDir(home.path() + "/tmp/Tarvik/Tasks").entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_TRUE(QDir(home.path() + "/tmp/Tarvik/Programs").entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
}

// The same site served over https (its certificate made here, its authority trusted through the
// test-only variable) ends as the same copy as the plain run.
TEST_F(SiteMirror, TheSecureSiteEndsAsTheSameCopyAsThePlainOne) {
    TestCertificates certificates;
    ASSERT_TRUE(certificates.ok());
    const auto certificate = certificates.MakeServer("site", {"127.0.0.1"});
    NginxServer secure(site.path(), kRedirect, NginxServer::Tls{certificate.certificateFile, certificate.keyFile});
    ASSERT_TRUE(secure.started()) << secure.error().toStdString();
    QTemporaryDir plainCopy;
    ASSERT_EQ(Run({"get", nginx->url("/index.html"), "--intranet", plainCopy.path(), "--category", "Plain"}),
              kCompletedWithFailedItems);

    // Without the option the address is refused in one line, and nothing is asked of the server.
    const CliResult refused = RunTarvikCli(home.path(), {"get", secure.secureUrl("/index.html")});
    EXPECT_EQ(refused.exitCode, kBadInput);
    EXPECT_TRUE(refused.err.contains("add --https")) << refused.err.toStdString();
    EXPECT_TRUE(secure.accessLog().isEmpty());

    qputenv("TARVIK_TEST_CA_FILE", certificates.authorityFile().toLocal8Bit());
    const int status =
        Run({"get", secure.secureUrl("/index.html"), "--https", "--intranet", copy.path(), "--connections", "4"});
    qunsetenv("TARVIK_TEST_CA_FILE");
    ASSERT_EQ(status, kCompletedWithFailedItems);
    const QString secureFolder = copy.path() + "/127.0.0.1+" + QString::number(secure.securePort()) + "/";
    const auto copied = Tree(secureFolder);
    EXPECT_EQ(copied, Tree(Copy(plainCopy.path())));
    EXPECT_TRUE(copied.contains("sec/p12.html"));
    EXPECT_EQ(BrokenLinks(copy.path(), {"missing.html"}), QStringList());

    // A task of a secure site runs again only where secure sites are allowed.
    const CliResult again = RunTarvikCli(home.path(), {"run", TaskFile(), "--mode", "update"});
    EXPECT_EQ(again.exitCode, kBadInput);
    EXPECT_TRUE(again.err.contains("secure sites (https) are off")) << again.err.toStdString();
}

// OpenSSL is loaded by the first secure connection only (the dynamic loader's own log tells what
// a run loaded), and a system where it cannot be loaded gets the reason as the item's error.
TEST_F(SiteMirror, OnlyASecureSiteLoadsOpenSslAndWithoutItTheItemFailsWithTheReason) {
    QTemporaryDir scratch;
    const QString log = scratch.path() + "/ld";
    qputenv("LD_DEBUG", "files");
    qputenv("LD_DEBUG_OUTPUT", log.toLocal8Bit());
    const int plain = Run({"get", nginx->url("/index.html"), "--intranet", copy.path(), "--https", "--fast"});
    qunsetenv("LD_DEBUG");
    qunsetenv("LD_DEBUG_OUTPUT");
    EXPECT_EQ(plain, kCompletedWithFailedItems);
    QByteArray loaded;
    for (const QString& name : QDir(scratch.path()).entryList({"ld.*"}, QDir::Files))
        loaded += ReadFile(scratch.path() + "/" + name);
    ASSERT_TRUE(loaded.contains("libQt6Core.so")) << "the loader wrote no log";
    EXPECT_FALSE(loaded.contains("libssl.so")) << loaded.toStdString();
    EXPECT_FALSE(loaded.contains("libcrypto.so")) << loaded.toStdString();

    // A library that is there but broken fails to load as a missing one does.
    TestCertificates certificates;
    ASSERT_TRUE(certificates.ok());
    const auto certificate = certificates.MakeServer("site", {"127.0.0.1"});
    NginxServer secure(site.path(), kRedirect, NginxServer::Tls{certificate.certificateFile, certificate.keyFile});
    ASSERT_TRUE(secure.started()) << secure.error().toStdString();
    Write(scratch.path() + "/lib/libssl.so.3", "not a library");
    qputenv("LD_LIBRARY_PATH", (scratch.path() + "/lib").toLocal8Bit());
    QProcess p;
    Start(p, {"get", secure.secureUrl("/index.html"), "--https", "--intranet", copy.path(), "--category", "NoSsl"});
    ASSERT_TRUE(p.waitForFinished(120000));
    qunsetenv("LD_LIBRARY_PATH");
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), kNothingCopied) << p.readAllStandardOutput().toStdString();
    EXPECT_TRUE(ReadFile(home.path() + "/Tasks/NoSsl/127_0.dwn")
                    .contains("Secure connections need the OpenSSL library (libssl.so.3), which cannot be loaded"));
    EXPECT_TRUE(secure.accessLog().isEmpty());
}
