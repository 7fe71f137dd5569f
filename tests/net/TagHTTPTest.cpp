#include "net/TagHTTP.h"
#include "FakeResolver.h"
#include "NetErrors.h"
#include "net/SocketErrors.h"
#include "net/TCachingResolver.h"
#include "net/TFileBodySink.h"
#include "net/TagWinsock.h"
#include "platform/MessageSink.h"
#include "support/QtPrinters.h"
#include "support/TestHttpServer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <thread>

namespace {

class HttpTest : public ::testing::Test {
protected:
    HttpTest() : resolver(std::make_shared<FakeResolver>()), http(&winsock, resolver, &messages) {
        winsock.Load();
        http.SetTimeOut(10);
        http.OnError = [this](TagSocket*, QString& msg) { errors << msg; };
    }

    QByteArray Host() const { return server.hostPort(); }

    QByteArray ReadFile(const QString& name) {
        QFile f(name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    TagWinsock winsock;
    std::shared_ptr<FakeResolver> resolver;
    ScriptedMessageSink messages;
    TestHttpServer server;
    TagHTTP http;
    QStringList errors;
};

TEST_F(HttpTest, UrlSplit) {
    const struct {
        QByteArray url;
        QByteArray server;
        QByteArray path;
    } cases[] = {
        {"http://www.example.com", "www.example.com", "/"},
        {"http://www.example.com/", "www.example.com", "/"},
        {"HTTP://Host:8080/a/b.htm?q=1/2", "Host:8080", "/a/b.htm?q=1/2"},
        {"hTtP://h/x", "h", "/x"},
    };
    for (const auto& c : cases) {
        http.SetURL(c.url);
        EXPECT_EQ(http.URL(), c.url);
        EXPECT_EQ(http.Server(), c.server);
        EXPECT_EQ(http.Path(), c.path);
    }
}

TEST_F(HttpTest, AddressThatIsNotHttpIsRejectedAndNothingChanges) {
    http.SetURL("http://good.example/page");
    for (const QByteArray& bad :
         {QByteArray("ftp://x/y"), QByteArray("https://x/"), QByteArray("http:/x"), QByteArray()}) {
        messages.clear();
        errors.clear();
        EXPECT_EQ(ErrorOf([&] { http.SetURL(bad); }), "Invalid URL");
        EXPECT_EQ(messages.texts(), QStringList({"Invalid URL" + QString::fromLatin1(bad)}));
        EXPECT_EQ(errors, QStringList({"Invalid URL"}));
        EXPECT_EQ(http.URL(), "http://good.example/page");
        EXPECT_EQ(http.Server(), "good.example");
        EXPECT_EQ(http.Path(), "/page");
    }
}

TEST_F(HttpTest, ProxySetting) {
    EXPECT_EQ(ErrorOf([&] { http.SetProxy("proxyhost"); }), "Proxy port is required");
    EXPECT_TRUE(http.Proxy().isEmpty());
    http.SetProxy("proxy:3128");
    http.SetURL("http://www.example.com/x");
    EXPECT_EQ(http.Server(), "proxy:3128");
    EXPECT_EQ(http.Path(), "/x");
    http.SetProxy("");
    http.SetURL("http://www.example.com/x");
    EXPECT_EQ(http.Server(), "www.example.com");
}

TEST_F(HttpTest, RequestLines) {
    TestHttpReply ok;
    ok.body = "fine";
    server.route("/page.htm", ok);
    server.route("/", ok);
    const QByteArray longPath = "/" + QByteArray(300, 'p');
    const QByteArray longUser = QByteArray(300, 'u');
    struct Case {
        const char* name;
        std::function<void()> setup;
        std::function<int()> send;
        QByteArray expected;
    };
    const QByteArray host = Host();
    const Case cases[] = {
        {"direct anonymous GET",
         [&] {
             http.SetURL("http://" + host + "/page.htm");
             http.SetUserAgent("Tarvik/2.50");
         },
         [&] { return http.Get(); },
         "GET /page.htm HTTP/1.0\r\nHost: " + host +
             "\r\nAccept: */*\r\nUser-Agent: Tarvik/2.50\r\nConnection: close\r\n\r\n"},
        {"host without a path, no user agent", [&] { http.SetURL("http://" + host); },
         [&] { return http.Head(); },
         "HEAD / HTTP/1.0\r\nHost: " + host + "\r\nAccept: */*\r\nConnection: close\r\n\r\n"},
        {"range, date and credentials",
         [&] {
             http.SetURL("http://" + host + "/page.htm");
             http.SetRange(1499);
             http.SetIfModifiedSince("Sat, 29 Oct 1994 19:43:31 GMT");
         },
         [&] { return http.Head("Aladdin", "open sesame"); },
         "HEAD /page.htm HTTP/1.0\r\nHost: " + host +
             "\r\nAuthorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==\r\nAccept: */*\r\nRange:Bytes=1499-\r\n"
             "If-Modified-Since: Sat, 29 Oct 1994 19:43:31 GMT\r\nConnection: close\r\n\r\n"},
        {"through a proxy with both users",
         [&] {
             http.SetProxy(host);
             http.SetProxyUserName("pu");
             http.SetURL("http://www.example.com/page.htm");
         },
         [&] { return http.Get("user", "pass"); },
         "GET http://www.example.com/page.htm HTTP/1.0\r\nHost: www.example.com\r\n"
         "Authorization: Basic dXNlcjpwYXNz\r\nProxy-Authorization: Basic cHU6\r\nAccept: */*\r\n"
         "Connection: close\r\n\r\n"},
        {"through a proxy, address without a path",
         [&] {
             http.SetProxy(host);
             http.SetURL("http://www.example.com:8080");
         },
         [&] { return http.Head(); },
         "HEAD http://www.example.com:8080/ HTTP/1.0\r\nHost: www.example.com:8080\r\nAccept: */*\r\n"
         "Connection: close\r\n\r\n"},
        {"line ends inside the address and the user agent",
         [&] {
             http.SetURL("http://" + host + "/a\r\nX-Evil: 1");
             http.SetUserAgent("UA\nX: y");
         },
         [&] { return http.Get(); },
         "GET /a%0D%0AX-Evil: 1 HTTP/1.0\r\nHost: " + host +
             "\r\nAccept: */*\r\nUser-Agent: UA%0AX: y\r\nConnection: close\r\n\r\n"},
        {"long target and credentials are cut", [&] { http.SetURL("http://" + host + longPath); },
         [&] { return http.Head(longUser, "pw"); },
         "HEAD " + longPath.left(255) + " HTTP/1.0\r\nHost: " + host + "\r\n" +
             ("Authorization: Basic " + longUser.left(255).toBase64()).left(255) +
             "\r\nAccept: */*\r\nConnection: close\r\n\r\n"},
    };
    for (const Case& c : cases) {
        http.SetProxy("");
        http.SetProxyUserName("");
        http.SetUserAgent("");
        http.SetRange(0);
        http.SetIfModifiedSince("");
        c.setup();
        const qsizetype before = server.requests().size();
        c.send();
        ASSERT_EQ(server.requests().size(), before + 1) << c.name;
        EXPECT_EQ(server.lastRequest(), c.expected) << c.name;
    }
}

TEST_F(HttpTest, StatusCodeOfStatusLines) {
    const struct {
        QByteArray line;
        int code;
    } cases[] = {
        {"HTTP/1.0 200 OK", 200}, {"  HTTP/1.1 404 Not Found ", 404},
        {"HTTP/1.0  200 OK", -1}, {"HTTP/1.0", -1},
        {"HTTP/1.0 abc", -1},     {"", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TagHTTP::StatusCodeOf(c.line), c.code) << c.line.constData();
}

TEST_F(HttpTest, FieldValueLookup) {
    TmsHeaders headers;
    for (const char* line :
         {"HTTP/1.0 200 OK", "content-length:1234", "X-Long: first part", "\tsecond part  ", " third",
          "Server:  Test  ", "X-Empty:", "X-Long: later duplicate", ""})
        headers.Append(line);
    const struct {
        const char* name;
        const char* value;
    } cases[] = {
        {"Content-Length", "1234"},
        {"CONTENT-LENGTH:", "1234"},
        {"X-Long", "first part second part third"},
        {"Server", "Test"},
        {"X-Empty", ""},
        {"Location", ""},
        {"Serv", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(headers.FieldValue(c.name), c.value) << c.name;
}

TEST_F(HttpTest, ChunkSizeLines) {
    const struct {
        const char* line;
        qint64 size;
    } cases[] = {
        {"4", 4}, {"1aF", 0x1af}, {"10  ", 16}, {"5;name=value", 5}, {"5 ; ext", 5},
        {"0", 0}, {" 4", -1},     {"", -1},     {"x", -1},           {"4x", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TagHTTP::ChunkSizeOf(c.line), c.size) << c.line;
}

TEST_F(HttpTest, CompleteBodies) {
    struct Case {
        const char* name;
        TestHttpReply reply;
        QByteArray body;
    };
    auto raw = [](QByteArray bytes) {
        TestHttpReply r;
        r.raw = std::move(bytes);
        return r;
    };
    TestHttpReply sized;
    sized.body = TestHttpServer::PatternBytes(0, 30000);
    TestHttpReply chunked;
    chunked.body = TestHttpServer::PatternBytes(7, 20000);
    chunked.chunkSize = 3000;
    const Case cases[] = {
        {"content length", sized, TestHttpServer::PatternBytes(0, 30000)},
        {"chunks of 4 and 5",
         raw("HTTP/1.0 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nWiki\r\n5\r\npedia\r\n0\r\n\r\n"),
         "Wikipedia"},
        {"chunks with extension and upper case hex",
         raw("HTTP/1.0 200 OK\r\nTransfer-Encoding: Chunked\r\n\r\nA;x=y\r\n0123456789\r\n0\r\n\r\n"),
         "0123456789"},
        {"many chunks", chunked, TestHttpServer::PatternBytes(7, 20000)},
        {"until the close", raw("HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n<html>all of it</html>"),
         "<html>all of it</html>"},
        {"length without a space", raw("HTTP/1.0 200 OK\r\nContent-Length:10\r\n\r\n0123456789extra"),
         "0123456789"},
        {"empty body", raw("HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n"), ""},
        {"header without its empty line", raw("HTTP/1.0 200 OK\r\nServer: x\r\n"), ""},
    };
    auto stalled = [](QByteArray bytes) {
        TestHttpReply r;
        r.raw = std::move(bytes);
        r.stallAfter = r.raw.size(); // the connection stays open: nothing more is read
        return r;
    };
    const Case noBody[] = {
        {"not modified with the resource's length",
         stalled("HTTP/1.0 304 Not Modified\r\nContent-Length: 1234\r\n\r\n"), ""},
        {"no content", stalled("HTTP/1.0 204 No Content\r\nContent-Length: 10\r\n\r\n"), ""},
    };
    for (const Case& c : noBody) {
        server.route("/n", c.reply);
        http.SetURL(server.url("/n"));
        EXPECT_NE(http.Get(), 200) << c.name;
        EXPECT_TRUE(http.BodyComplete()) << c.name;
        EXPECT_TRUE(http.Body().isEmpty()) << c.name;
    }
    for (const Case& c : cases) {
        server.route("/b", c.reply);
        http.SetURL(server.url("/b"));
        EXPECT_EQ(http.Get(), 200) << c.name;
        EXPECT_TRUE(http.BodyComplete()) << c.name;
        EXPECT_EQ(http.Body(), c.body) << c.name;
        EXPECT_FALSE(http.HasSocket()) << c.name;
    }
}

TEST_F(HttpTest, CutOrMalformedBodiesAreIncomplete) {
    struct Case {
        const char* name;
        QByteArray raw;
        QByteArray kept;
        int code;
    };
    const Case cases[] = {
        {"short of its length", "HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\n" + QByteArray(60, 'a'),
         QByteArray(60, 'a'), SocketCode::BodyCutShort},
        {"cut inside a chunk", "HTTP/1.0 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nWiki\r\n5\r\npe",
         "Wikipe", SocketCode::BodyCutShort},
        {"cut before the last chunk", "HTTP/1.0 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nWiki\r\n",
         "Wiki", SocketCode::BodyCutShort},
        {"malformed size line",
         "HTTP/1.0 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nWiki\r\nzz\r\npedia\r\n", "Wiki",
         SocketCode::BadChunk},
    };
    for (const Case& c : cases) {
        TestHttpReply reply;
        reply.raw = c.raw;
        server.route("/cut", reply);
        http.SetURL(server.url("/cut"));
        try {
            http.Get();
            ADD_FAILURE() << c.name << ": taken for a whole body";
        } catch (const EIncompleteError& e) {
            EXPECT_EQ(e.Code(), c.code) << c.name;
        }
        EXPECT_FALSE(http.BodyComplete()) << c.name;
        EXPECT_EQ(http.Body(), c.kept) << c.name;
        EXPECT_EQ(http.Headers()[0], "HTTP/1.0 200 OK") << c.name;
        EXPECT_FALSE(http.HasSocket()) << c.name;
    }
}

TEST_F(HttpTest, ChunkedProgressCountsTheWholeBody) {
    TestHttpReply reply;
    reply.body = TestHttpServer::PatternBytes(0, 50000);
    reply.chunkSize = 7000;
    server.route("/c", reply);
    http.SetURL(server.url("/c"));
    QList<std::pair<int, qint64>> progress;
    http.OnProgress = [&](TagSocket*, int perc, qint64 transferred) { progress.append({perc, transferred}); };
    EXPECT_EQ(http.Get(), 200);
    ASSERT_FALSE(progress.isEmpty());
    // Sending reports first; then every chunk goes on from the bytes before it, length unknown.
    qsizetype i = progress.indexOf(std::pair<int, qint64>{0, 0});
    ASSERT_GE(i, 0);
    qint64 last = 0;
    for (++i; i < progress.size(); ++i) {
        EXPECT_GE(progress[i].second, last);
        last = progress[i].second;
        // 0 where a chunk starts, otherwise unknown: a chunk's size is no percentage of the body.
        EXPECT_TRUE(progress[i].first == -1 || progress[i].first == 0) << progress[i].first;
    }
    EXPECT_EQ(last, 50000);
}

TEST_F(HttpTest, EndlessChunkSizeLineIsMalformed) {
    TestHttpReply reply;
    reply.raw = "HTTP/1.0 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + QByteArray(100000, '1');
    server.route("/c", reply);
    http.SetURL(server.url("/c"));
    EXPECT_EQ(ErrorOf([&] { http.Get(); }), "Malformed chunked body");
}

TEST_F(HttpTest, HeadLeavesTheBodyAlone) {
    TestHttpReply reply;
    reply.body = "first body";
    server.route("/x", reply);
    http.SetURL(server.url("/x"));
    http.Get();
    ASSERT_EQ(http.Body(), "first body");
    EXPECT_EQ(http.Head(), 200);
    EXPECT_EQ(http.Body(), "first body");
    EXPECT_EQ(http.Headers().Lines(), QList<QByteArray>({"HTTP/1.0 200 OK", "Content-Length: 10", ""}));
}

TEST_F(HttpTest, OversizedHeaderFails) {
    QByteArray raw = "HTTP/1.0 200 OK\r\n";
    while (raw.size() < 300 * 1024)
        raw += "X-Filler: " + QByteArray(100, 'f') + "\r\n";
    TestHttpReply reply;
    reply.raw = raw + "\r\nbody";
    server.route("/big", reply);
    http.SetURL(server.url("/big"));
    EXPECT_EQ(ErrorOf([&] { http.Get(); }), "Reply header too large");
    EXPECT_FALSE(http.HasSocket());
    // A header under the cap still works on the same client.
    http.SetHeaderLimit(400 * 1024);
    EXPECT_EQ(http.Get(), 200);
    EXPECT_EQ(http.Body(), "body");
}

TEST_F(HttpTest, TheHeaderCapCountsEveryByteOfTheHeaderUpToTheLastLineFeed) {
    const QByteArray header = "HTTP/1.0 200 OK\r\nContent-Length: 4\r\n\r\n";
    TestHttpReply reply;
    reply.raw = header + "body";
    server.route("/exact", reply);
    http.SetURL(server.url("/exact"));
    for (const qsizetype limit : {header.size(), header.size() - 1, header.size() - 3}) {
        SCOPED_TRACE(limit);
        http.SetHeaderLimit(limit);
        if (limit >= header.size()) {
            EXPECT_EQ(http.Get(), 200);
            EXPECT_EQ(http.Body(), "body");
        } else {
            EXPECT_EQ(ErrorOf([&] { http.Get(); }), "Reply header too large");
        }
    }
}

TEST_F(HttpTest, BodyStreamsIntoAFile) {
    QTemporaryDir dir;
    TestHttpReply reply;
    reply.generatedSize = 12 * 1024 * 1024 + 17;
    server.route("/large.bin", reply);
    TFileBodySink sink(dir.filePath("large.part"));
    http.SetBodySink(&sink);
    http.SetURL(server.url("/large.bin"));
    qint64 lastTransferred = 0;
    http.OnProgress = [&](TagSocket*, int, qint64 transferred) {
        lastTransferred = std::max(lastTransferred, transferred);
    };
    EXPECT_EQ(http.Get(), 200);
    EXPECT_TRUE(http.BodyComplete());
    EXPECT_TRUE(sink.Finish());
    EXPECT_TRUE(http.Body().isEmpty());
    EXPECT_EQ(lastTransferred, reply.generatedSize);
    EXPECT_TRUE(ReadFile(sink.FileName()) == TestHttpServer::PatternBytes(0, reply.generatedSize));
}

TEST_F(HttpTest, AnUnnamedBodyIsInvisibleUntilCommittedAndLeavesNothingWhenDropped) {
    QTemporaryDir dir;
    const QString target = dir.filePath("page.htm");
    {
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old copy");
    }
    TestHttpReply reply;
    reply.generatedSize = 300 * 1024;
    server.route("/page", reply);
    http.SetURL(server.url("/page"));
    const auto entries = [&] { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); };
    {
        // A transfer that is never put in place: the folder is as it was, the old copy intact.
        auto sink = TFileBodySink::Unnamed(dir.path());
        http.SetBodySink(sink.get());
        EXPECT_EQ(http.Get(), 200);
        EXPECT_TRUE(sink->Finish());
        EXPECT_EQ(entries(), QStringList({"page.htm"}));
    }
    EXPECT_EQ(ReadFile(target), "old copy");

    auto sink = TFileBodySink::Unnamed(dir.path());
    http.SetBodySink(sink.get());
    EXPECT_EQ(http.Get(), 200);
    EXPECT_TRUE(sink->Finish());
    const std::optional<QByteArray> body = sink->ReadAll();
    ASSERT_TRUE(body.has_value());
    EXPECT_TRUE(*body == TestHttpServer::PatternBytes(0, reply.generatedSize));
    ASSERT_TRUE(sink->Replace("<BASE>" + *body));
    EXPECT_EQ(ReadFile(target), "old copy");
    ASSERT_TRUE(sink->CommitTo(target));
    EXPECT_TRUE(ReadFile(target) == "<BASE>" + TestHttpServer::PatternBytes(0, reply.generatedSize));
    EXPECT_EQ(entries(), QStringList({"page.htm"}));
    http.SetBodySink(nullptr);
}

TEST_F(HttpTest, AnUnnamedBodyOfAnySizeIsCommittedWholeUnderANewNameOrOverAnOldFile) {
    // A small body is kept in memory and written under its name at the commit; a larger one
    // goes through an unnamed file. Either way nothing shows before the commit.
    const qint64 limit = TFileBodySink::kMemoryLimit;
    struct Case {
        qint64 size;
        bool oldFile;
    };
    int n = 0;
    for (const Case& c : {Case{1000, false}, Case{1000, true}, Case{limit, false}, Case{limit + 1, false},
                          Case{limit + 1, true}, Case{0, false}}) {
        SCOPED_TRACE(QString("%1 bytes, old file: %2").arg(c.size).arg(c.oldFile).toStdString());
        QTemporaryDir dir;
        const QString folder = dir.filePath("made/on/commit");
        const QString target = folder + "/page.htm";
        if (c.oldFile) {
            QDir().mkpath(folder);
            QFile old(target);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("old copy");
        }
        TestHttpReply reply;
        reply.generatedSize = c.size;
        const QByteArray path = "/sized" + QByteArray::number(++n);
        server.route(path, reply);
        http.SetURL(server.url(path));
        auto sink = TFileBodySink::Unnamed(folder);
        http.SetBodySink(sink.get());
        EXPECT_EQ(http.Get(), 200);
        EXPECT_TRUE(sink->Finish());
        EXPECT_EQ(sink->Size(), c.size);
        EXPECT_EQ(ReadFile(target), c.oldFile ? QByteArray("old copy") : QByteArray("<missing>"));
        ASSERT_TRUE(sink->CommitTo(target));
        EXPECT_TRUE(ReadFile(target) == TestHttpServer::PatternBytes(0, c.size));
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList({"page.htm"}));
        http.SetBodySink(nullptr);
    }
}

TEST_F(HttpTest, ASmallBodyThatCannotBeStoredLeavesNothingAndSaysSo) {
    QTemporaryDir dir;
    {
        QFile blocker(dir.filePath("folder"));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        blocker.write("a file where the folder should be");
    }
    TestHttpReply reply;
    reply.generatedSize = 500;
    server.route("/small", reply);
    http.SetURL(server.url("/small"));
    auto sink = TFileBodySink::Unnamed(dir.filePath("folder"));
    http.SetBodySink(sink.get());
    EXPECT_EQ(http.Get(), 200);
    EXPECT_FALSE(sink->StoreFailed());
    EXPECT_FALSE(sink->CommitTo(dir.filePath("folder/page.htm")));
    EXPECT_TRUE(sink->StoreFailed());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({"folder"}));
    http.SetBodySink(nullptr);
}

class ResumeTest : public HttpTest {
protected:
    ResumeTest() {
        resumeFile = dir.filePath("item.htm");
        QFile f(resumeFile);
        f.open(QIODevice::WriteOnly);
        // What an earlier cut-off transfer left: 1500 bytes, the last of which is asked for again.
        f.write(full.left(1500));
        f.close();
        http.SetRange(1499);
        http.SetResumeFile(resumeFile);
    }
    QTemporaryDir dir;
    QString resumeFile;
    QByteArray full = TestHttpServer::PatternBytes(0, 5000);
};

TEST_F(ResumeTest, PartialReplyContinuesTheFile) {
    TestHttpReply reply;
    reply.body = full;
    reply.honourRange = true;
    server.route("/r", reply);
    http.SetURL(server.url("/r"));
    EXPECT_EQ(http.Get(), 206);
    EXPECT_TRUE(server.lastRequest().contains("\r\nRange:Bytes=1499-\r\n"));
    EXPECT_TRUE(http.Body() == full);

    // The same into a file sink that is the partial file itself.
    TFileBodySink inPlace(resumeFile);
    http.SetBodySink(&inPlace);
    EXPECT_EQ(http.Get(), 206);
    inPlace.Finish();
    EXPECT_TRUE(ReadFile(resumeFile) == full);
}

TEST_F(ResumeTest, ServerThatIgnoresTheRangeStartsAfresh) {
    TestHttpReply reply;
    reply.body = full;
    server.route("/r", reply);
    http.SetURL(server.url("/r"));
    EXPECT_EQ(http.Get(), 200);
    EXPECT_TRUE(http.Body() == full);
}

TEST_F(ResumeTest, MismatchedOrMissingPartialFileFails) {
    TestHttpReply wrongStart;
    wrongStart.status = "HTTP/1.0 206 Partial Content";
    wrongStart.headers = {"Content-Range: bytes 1000-4999/5000"};
    wrongStart.body = full.mid(1000);
    server.route("/r", wrongStart);
    http.SetURL(server.url("/r"));
    EXPECT_EQ(ErrorOf([&] { http.Get(); }), "Partial file does not match the reply");
    // Continuing in place: the partial file stays as it was for a later attempt.
    TFileBodySink inPlace(resumeFile);
    http.SetBodySink(&inPlace);
    EXPECT_EQ(ErrorOf([&] { http.Get(); }), "Partial file does not match the reply");
    inPlace.Finish();
    EXPECT_TRUE(ReadFile(resumeFile) == full.left(1500));
    http.SetBodySink(nullptr);

    TestHttpReply honest;
    honest.body = full;
    honest.honourRange = true;
    server.route("/r", honest);
    QFile::remove(resumeFile);
    EXPECT_EQ(ErrorOf([&] { http.Get(); }), "Partial file does not match the reply");
}

TEST_F(HttpTest, CancelDuringAGetAndReuse) {
    TestHttpReply stall;
    stall.body = QByteArray(10000, 's');
    stall.stallAfter = 5000;
    server.route("/stall", stall);
    TestHttpReply ok;
    ok.body = "after";
    server.route("/ok", ok);

    http.SetTimeOut(30);
    http.SetURL(server.url("/stall"));
    std::thread canceler([this] {
        server.waitForRequests(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        http.Cancel();
    });
    EXPECT_EQ(ErrorOf([&] { http.Get(); }), "Operation has been canceled");
    canceler.join();
    EXPECT_FALSE(http.HasSocket());
    EXPECT_FALSE(http.BodyComplete());

    http.SetURL(server.url("/ok"));
    EXPECT_EQ(http.Get(), 200);
    EXPECT_EQ(http.Body(), "after");
}

TEST_F(HttpTest, ErrorsReachTheCallerAfterClosing) {
    http.SetURL("http://127.0.0.1:" + QByteArray::number(TestHttpServer::ClosedPort()) + "/");
    QStringList events;
    http.OnClosed = [&](TagSocket*) { events << "Closed"; };
    EXPECT_EQ(ErrorOf([&] { http.Head(); }), "[10061] Connection refused");
    EXPECT_EQ(events, QStringList({"Closed"}));
    EXPECT_FALSE(http.HasSocket());

    http.SetURL("http://nowhere.invalid/");
    EXPECT_EQ(ErrorOf([&] { http.Get(); }), "[11001] Host not found");
    EXPECT_EQ(errors.last(), "[11001] Host not found");
}

TEST_F(HttpTest, NamedLocalHostAndSendingEvent) {
    TestHttpReply ok;
    ok.body = "named";
    server.route("/n", ok);
    int sending = 0;
    http.OnSending = [&](TagSocket*) { ++sending; };
    http.SetURL("http://localhost:" + QByteArray::number(server.port()) + "/n");
    EXPECT_EQ(http.Get(), 200);
    EXPECT_EQ(http.Body(), "named");
    EXPECT_EQ(sending, 1);
    EXPECT_EQ(resolver->hostLookups, 1);
}

TEST_F(HttpTest, AnAddressFoundIsRememberedForAWhileAndAFailureIsNot) {
    TestHttpReply ok;
    ok.body = "named";
    server.route("/n", ok);
    const QByteArray url = "http://localhost:" + QByteArray::number(server.port()) + "/n";
    struct Case {
        const char* name;
        std::chrono::milliseconds keep;
        int lookupsForThreeRequests;
    };
    for (const Case& c : {Case{"kept", std::chrono::minutes(1), 1},
                          Case{"expired at once", std::chrono::milliseconds(0), 3}}) {
        SCOPED_TRACE(c.name);
        auto inner = std::make_shared<FakeResolver>();
        inner->hosts["localhost"] = "127.0.0.1";
        TagHTTP client(&winsock, std::make_shared<TCachingResolver>(inner, c.keep), &messages);
        client.SetTimeOut(10);
        int found = 0;
        client.OnHostFound = [&](TagSocket*) { ++found; };
        client.SetURL(url);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(client.Get(), 200);
            EXPECT_EQ(client.Body(), "named");
        }
        EXPECT_EQ(inner->hostLookups, c.lookupsForThreeRequests);
        EXPECT_EQ(found, 3); // the status says the host was found every time
    }

    // A name that was not found is asked for again by the next connection.
    auto inner = std::make_shared<FakeResolver>();
    TagHTTP client(&winsock, std::make_shared<TCachingResolver>(inner), &messages);
    client.SetTimeOut(10);
    client.SetURL("http://nowhere.invalid/");
    EXPECT_EQ(ErrorOf([&] { client.Get(); }), "[11001] Host not found");
    inner->hosts["nowhere.invalid"] = "127.0.0.1";
    client.SetURL("http://nowhere.invalid:" + QByteArray::number(server.port()) + "/n");
    EXPECT_EQ(client.Get(), 200);
    EXPECT_EQ(inner->hostLookups, 2);
}

} // namespace
