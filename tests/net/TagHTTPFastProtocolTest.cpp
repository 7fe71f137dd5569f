#include "FakeResolver.h"
#include "net/SocketErrors.h"
#include "net/TagHTTP.h"
#include "net/TagWinsock.h"
#include "support/NginxServer.h"
#include "support/QtPrinters.h"

#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

// The fast protocol's connections against a real server: kept from one request to the next,
// and opened again whenever the server ends them; gzip bodies decoded.
namespace {

void Write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The connection serial numbers of the logged requests, in order, once `count` are logged (nginx
// logs a request after its reply has gone).
QStringList Connections(const NginxServer& nginx, int count) {
    for (int i = 0; i < 200 && nginx.connectionLog().size() < count; ++i)
        QThread::msleep(10);
    QStringList serials;
    for (const QString& line : nginx.connectionLog())
        serials << line.section(' ', 0, 0);
    return serials;
}

class FastProtocolTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!NginxServer::Available())
            GTEST_SKIP() << "nginx is not installed";
        winsock.Load();
        page = "<html><body>" + QByteArray(20000, 'x') + "</body></html>";
        Write(site.filePath("page.html"), page);
        Write(site.filePath("small.gif"), "GIF89a");
    }
    void Serve(const QString& config) {
        nginx = std::make_unique<NginxServer>(site.path(), config);
        ASSERT_TRUE(nginx->started()) << nginx->error().toStdString();
    }
    int Get(TagHTTP& http, const QByteArray& path) {
        http.SetURL(nginx->url(path));
        return http.Get();
    }

    QTemporaryDir site;
    QByteArray page;
    TagWinsock winsock;
    std::shared_ptr<FakeResolver> resolver = std::make_shared<FakeResolver>();
    std::unique_ptr<NginxServer> nginx;
};

} // namespace

TEST_F(FastProtocolTest, RequestsShareAConnectionUntilTheServerEndsIt) {
    struct Case {
        const char* name;
        QString config;
        bool fast;
        int idleMs; // pause before the last request
        QStringList connections; // the connection of each of four requests: same letter, same one
        QByteArray kept;         // whether the connection is kept after each request
    };
    const Case cases[] = {
        {"one connection per request without it", "", false, 0, {"a", "b", "c", "d"}, "nnnn"},
        {"kept", "", true, 0, {"a", "a", "a", "a"}, "yyyy"},
        // The server says "close" with its last reply on a connection.
        {"the server closes after two requests", "keepalive_requests 2;", true, 0, {"a", "a", "b", "b"}, "ynyn"},
        {"the server drops an idle connection", "keepalive_timeout 1s;", true, 1600, {"a", "a", "a", "b"}, "yyyy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Serve(c.config + "\n    gzip on;");
        TagHTTP http(&winsock, resolver);
        http.SetTimeOut(10);
        http.SetFastProtocol(c.fast);
        const QByteArray paths[] = {"/page.html", "/missing.html", "/small.gif", "/page.html"};
        for (int i = 0; i < 4; ++i) {
            if (i == 3 && c.idleMs > 0)
                QThread::msleep(c.idleMs);
            const int status = Get(http, paths[i]);
            EXPECT_EQ(status, paths[i] == "/missing.html" ? 404 : 200) << i;
            if (status == 200) {
                EXPECT_TRUE(http.Body() == (paths[i] == "/page.html" ? page : QByteArray("GIF89a"))) << i;
            }
            EXPECT_EQ(http.KeepsConnection(), c.kept[i] == 'y') << i;
        }
        // The serial numbers, renamed a, b, ... in order of appearance.
        QStringList seen, letters;
        for (const QString& serial : Connections(*nginx, 4)) {
            if (!seen.contains(serial))
                seen << serial;
            letters << QString(QChar(char16_t(u'a' + seen.indexOf(serial))));
        }
        EXPECT_EQ(letters, c.connections);
        // Pages come gzip-coded with the fast protocol only; the body above is decoded.
        EXPECT_EQ(nginx->connectionLog().value(0).contains("\"gzip\""), c.fast);
    }
}

TEST_F(FastProtocolTest, ABodyNotWantedIsDroppedAndTheConnectionCarriesOn) {
    Serve("gzip on;");
    TagHTTP http(&winsock, resolver);
    http.SetTimeOut(10);
    http.SetFastProtocol(true);
    for (const QByteArray path : {"/page.html", "/missing.html", "/small.gif"}) {
        http.SetURL(nginx->url(path));
        const int status = http.GetHeader();
        if (path == "/small.gif") {
            EXPECT_EQ(status, 200);
            http.ReceiveBody();
            EXPECT_EQ(http.Body(), "GIF89a");
        } else {
            http.SkipBody();
        }
    }
    const QStringList serials = Connections(*nginx, 3);
    ASSERT_EQ(serials.size(), 3);
    EXPECT_EQ(serials[0], serials[2]);
    // The body skipped was not left behind to be taken for the next reply.
    EXPECT_TRUE(http.KeepsConnection());
}
