#include "CliRunner.h"
#include "engine/queue/QueueFile.h"
#include "support/NginxServer.h"
#include "support/QtPrinters.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// The ASSERT returns from this helper only, not from the calling test. Truncate replaces any
// earlier content.
void Write(const QString& path, const QByteArray& data) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

// A missing or unreadable file gives an empty array, so checks on its content fail instead of
// stopping the test.
QByteArray ReadFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

const QByteArray kHomeTitle = "Fixture Gr\xC3\xB6\xC3\x9F"
                              "e \xD0\xB6\xD1\x83\xD0\xBA";        // "Fixture Größe жук"
const QByteArray kPageTitle = "\xD0\x94\xD0\xBE\xD0\xBC \xC3\xB6"; // "Дом ö"

// Two sites on two ports of 127.0.0.1 with what broke offline copies: links that differ only in
// letter case, a same-named page on the other port, a query holding "#", BASE tags behind a
// BASEFONT and twice over, server-page extensions, and titles whose UTF-8 holds the byte 0xB6.
void MakeSites(const QString& rootA, const QString& rootB, const QByteArray& a, const QByteArray& b) {
    // a and b are the servers' addresses with no path, so b + "/index.htm" is an absolute link to
    // the other port.
    Write(rootA + "/index.htm",
          "<html><head><title>" + kHomeTitle +
              "</title></head><body>A home <img src=\"pic.gif\">\n"
              "<a href=\"dq.htm\">first</a> <a href=\"DQ.HTM\">again</a> <a href=\"Dq.htm#top\">top</a>\n"
              "<a href=\"a/x.htm\">x</a> <a href=\"/A/x.htm\">X</a>\n"
              "<a href=\"sub2/y.htm\">y</a> <a href=\"Sub2/Y.htm\">Y</a>\n"
              "<a href=\"index.htm\">self</a> <a href=\"" +
              b +
              "/index.htm\">other port</a>\n"
              "<a href=\"page.cgi?x=1#frag\">query</a>\n"
              "<a href=\"based.htm\">based</a> <a href=\"twobase.htm\">two bases</a>\n"
              "<a href=\"v.aspx\">aspx</a> <a href=\"v.php\">php</a> <a href=\"v.jsp\">jsp</a> "
              "<a href=\"v.asp\">asp</a>\n"
              "</body></html>\n");
    Write(rootA + "/dq.htm", "<html><head><title>" + kPageTitle +
                                 "</title></head><body><a href=\"INDEX.HTM\">home</a></body></html>\n");
    Write(rootA + "/a/x.htm",
          "<html><body><a href=\"../DQ.htm\">dq</a> <img src=\"../pic.gif\"></body></html>\n");
    Write(rootA + "/sub2/y.htm",
          "<html><body><img src=\"pic.gif\"> <a href=\"../SUB2/y.htm\">me</a></body></html>\n");
    Write(rootA + "/sub2/pic.gif", QByteArray(400, 'S'));
    Write(rootA + "/pic.gif", QByteArray(300, 'P'));
    Write(rootA + "/page.cgi",
          "<html><body><a href=\"index.htm#x\">home</a> <img src=\"PIC.GIF\"></body></html>\n");
    Write(rootA + "/based.htm", "<html><head><basefont size=3><base href=\"" + a +
                                    "/sub2/\"></head>\n"
                                    "<body><a href=\"y.htm\">y</a> <img src=\"pic.gif\"></body></html>\n");
    Write(rootA + "/twobase.htm", "<html><head><base href=\"" + a + "/a/\"><BASE HREF=\"" + b +
                                      "/\"></head>\n<body><a href=\"x.htm\">x</a></body></html>\n");
    // The test expects the aspx, php and jsp pages saved with ".html" added, and v.asp saved as
    // v.html.
    for (const char* name : {"v.aspx", "v.php", "v.jsp", "v.asp"})
        Write(rootA + "/" + name,
              "<html><body>" + QByteArray(name) + " <a href=\"index.htm\">home</a></body></html>\n");
    Write(rootB + "/index.htm", "<html><head><title>B</title></head><body>B home\n"
                                "<a href=\"" +
                                    a + "/index.htm\">back</a> <img src=\"pic.gif\"></body></html>\n");
    Write(rootB + "/pic.gif", QByteArray(200, 'B'));
}

// Sorted so that the order of failures is the same on every run.
QStringList SavedPages(const QString& root) {
    QStringList pages;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        if (file.endsWith(".htm") || file.endsWith(".html"))
            pages << file;
    }
    pages.sort();
    return pages;
}

// Every relative link of every saved page, as a browser reads it from the disk, must name a
// saved file.
QStringList BrokenLinks(const QString& root) {
    // The three alternatives capture a double-quoted, single-quoted or unquoted value. Only one
    // group is filled, so joining the groups gives the value.
    static const QRegularExpression attr(R"re((?:href|src)\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s>]+)))re",
                                         QRegularExpression::CaseInsensitiveOption);
    QStringList broken;
    for (const QString& page : SavedPages(root)) {
        // Latin-1 maps each byte to one character, so any content reads without error.
        auto m = attr.globalMatch(QString::fromLatin1(ReadFile(page)));
        while (m.hasNext()) {
            const QRegularExpressionMatch match = m.next();
            const QString link = match.captured(1) + match.captured(2) + match.captured(3);
            // Empty links, links to a place in the same page, and absolute addresses are not local
            // files.
            if (link.isEmpty() || link.startsWith('#') || link.contains("://"))
                continue;
            // Drops the fragment, then percent-decodes. For example, "page.cgi%C2%BFx=1.html#frag"
            // becomes "page.cgi¿x=1.html".
            const QString name = QUrl::fromPercentEncoding(link.section('#', 0, 0).toUtf8());
            // The link is resolved against the page's own folder. isFile makes a folder of the
            // same name not count.
            if (!QFileInfo(QFileInfo(page).absolutePath() + "/" + name).isFile())
                broken << page + " -> " + link;
        }
    }
    return broken;
}

class OfflineCopy : public ::testing::Test {
protected:
    void SetUp() override {
        if (!NginxServer::Available())
            GTEST_SKIP() << "nginx is not installed";
        // Both servers must run before MakeSites, because the pages contain their addresses from
        // url("").
        serverA = std::make_unique<NginxServer>(siteA.path());
        serverB = std::make_unique<NginxServer>(siteB.path());
        ASSERT_TRUE(serverA->started()) << serverA->error().toStdString();
        ASSERT_TRUE(serverB->started()) << serverB->error().toStdString();
        MakeSites(siteA.path(), siteB.path(), serverA->url(""), serverB->url(""));
    }

    QString Folder(const NginxServer& server) const {
        return copy.path() + "/127.0.0.1+" + QString::number(server.port()) + "/";
    }

    QTemporaryDir siteA;
    QTemporaryDir siteB;
    QTemporaryDir home;
    QTemporaryDir copy;
    std::unique_ptr<NginxServer> serverA;
    std::unique_ptr<NginxServer> serverB;
};

} // namespace

TEST_F(OfflineCopy, EveryConvertedLinkLeadsToASavedFileAndNothingPointsOnline) {
    // Allowing pages and resources anywhere lets the crawl follow the link to the second port.
    const CliResult r =
        RunTarvikCli(home.path(), {"get", serverA->url("/index.htm"), "--intranet", copy.path(), "--pages",
                                   "anywhere", "--resources", "anywhere"});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();

    const QString a = Folder(*serverA);
    const QString b = Folder(*serverB);
    // Each server's page of the same name in the folder of its own port.
    EXPECT_TRUE(ReadFile(a + "index.htm").contains("A home"));
    EXPECT_TRUE(ReadFile(b + "index.htm").contains("B home"));
    // A link to the other port becomes a relative path: up one level, then into that port's
    // folder.
    EXPECT_TRUE(ReadFile(a + "index.htm")
                    .contains("href=\"../127.0.0.1+" + QByteArray::number(serverB->port()) + "/index.htm\""));
    EXPECT_TRUE(ReadFile(b + "index.htm")
                    .contains("href=\"../127.0.0.1+" + QByteArray::number(serverA->port()) + "/index.htm\""));
    // Every spelling of a link leads to the one file fetched; the fragment follows the name.
    const QByteArray start = ReadFile(a + "index.htm");
    // "dq.htm" and "DQ.HTM" both become href="dq.htm". "Dq.htm#top" ends in "#top", so it is not
    // part of this count.
    EXPECT_EQ(start.count("href=\"dq.htm\""), 2) << start.constData();
    EXPECT_TRUE(start.contains("href=\"dq.htm#top\""));
    // The count covers "a/x.htm" and "/A/x.htm"; the next line counts "sub2/y.htm" and
    // "Sub2/Y.htm".
    EXPECT_EQ(start.count("href=\"a/x.htm\""), 2);
    EXPECT_EQ(start.count("href=\"sub2/y.htm\""), 2);
    // The "?" of the query becomes a percent-encoded character in the local name, with ".html"
    // added and the fragment kept after it.
    EXPECT_TRUE(start.contains("href=\"page.cgi%C2%BFx=1.html#frag\""));
    for (const char* name :
         {"dq.htm", "a/x.htm", "sub2/y.htm", "sub2/pic.gif", "pic.gif", "page.cgi¿x=1.html", "v.aspx.html",
          "v.php.html", "v.jsp.html", "v.html", "based.htm", "twobase.htm"})
        EXPECT_TRUE(QFileInfo(a + QString::fromUtf8(name)).isFile()) << name;
    EXPECT_TRUE(QFileInfo(b + "pic.gif").isFile());
    // No folder without a port is made, even for the server on the first port.
    EXPECT_FALSE(QFileInfo::exists(copy.path() + "/127.0.0.1"));

    EXPECT_EQ(BrokenLinks(copy.path()), QStringList());
    // The \b keeps "<basefont" from matching. The check after the loop confirms BASEFONT is kept.
    static const QRegularExpression base("<base\\b", QRegularExpression::CaseInsensitiveOption);
    for (const QString& page : SavedPages(copy.path()))
        EXPECT_FALSE(QString::fromLatin1(ReadFile(page)).contains(base)) << page.toStdString();
    EXPECT_TRUE(ReadFile(a + "based.htm").contains("<basefont size=3>"));

    // The titles read back from the queue file byte for byte.
    QList<QByteArray> lines = ReadFile(home.path() + "/Tasks/General/127_0.dwn").split('\n');
    QMap<QByteArray, QByteArray> titles;
    // Stops before a last line that has no partner, such as the empty piece after the final
    // newline.
    for (qsizetype i = 0; i + 1 < lines.size(); i += 2) {
        const QByteArray data = lines[i + 1].chopped(1);
        // The data line must hold the byte 0xB6 exactly kFieldCount times. If the titles' own 0xB6
        // bytes were stored as is, the count would be higher.
        EXPECT_EQ(data.count('\xB6'), QueueFile::kFieldCount) << data.constData();
        titles.insert(lines[i].chopped(1), QueueFile::Text(data, QueueFile::colTitle));
    }
    // The comparison is byte for byte against the UTF-8 title written into the page.
    EXPECT_EQ(titles.value(serverA->url("/index.htm")), kHomeTitle);
    EXPECT_EQ(titles.value(serverA->url("/dq.htm")), kPageTitle);
}
