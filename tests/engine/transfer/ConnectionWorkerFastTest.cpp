#include "engine/transfer/ConnectionWorkerFixture.h"
#include "support/Gzip.h"

#include <QRandomGenerator>

#include <optional>

// The fast protocol: one GET per item, decided on its header; gzip bodies decoded before they
// are saved, and never saved or resumed when they are not whole.
class ConnectionWorkerFastTest : public ConnectionWorkerFixture {
protected:
    void SetUp() override {
        ConnectionWorkerFixture::SetUp();
        app().FastProtocol = true;
    }
};

namespace {

QByteArray Pattern(qint64 offset, qint64 size) {
    return TestHttpServer::PatternBytes(offset, size);
}

QByteArray Chunked(const QByteArray& body, int chunk) {
    QByteArray out;
    for (qsizetype at = 0; at < body.size(); at += chunk) {
        const QByteArray piece = body.mid(at, chunk);
        out += QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
    }
    return out;
}

struct FastCase {
    const char* name;
    QByteArray raw;       // the whole reply
    int mark = qmDownload;
    QByteArray result;    // the item's result before the transfer
    QByteArray partial;   // content of the item's partial file before the transfer (empty: none)
    int state;
    QByteArray outcome;   // the item's result after; for a body not whole, the slot's status
    std::optional<QByteArray> file; // none: no file
    QList<QByteArray> lines;        // lines the single request carries
    QList<QByteArray> absent;       // line starts it must not carry
};

} // namespace

TEST_F(ConnectionWorkerFastTest, OneGetDecidesEveryItemAndOnlyWholeBodiesAreSaved) {
    // Text that compresses only to about half, so that a part of the coded body is short of it.
    QByteArray text;
    QRandomGenerator random(23);
    for (int i = 0; i < 3000; ++i)
        text += QByteArray::number(random.bounded(16), 16);
    const QByteArray page = "<html><body>" + text + "</body></html>";
    const QByteArray zipped = GzipBytes(page);
    ASSERT_FALSE(zipped.isEmpty());
    const QByteArray gzHead11 = "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\n";
    const QByteArray chunkedGz = gzHead11 + "Transfer-Encoding: chunked\r\n\r\n";
    const QByteArray date = "Mon, 30 Nov 2026 12:00:00 GMT";
    const QList<QByteArray> fresh = {"Accept-Encoding: gzip"};
    const QList<FastCase> cases = {
        {"gzip in chunks", chunkedGz + Chunked(zipped, 500) + "0\r\n\r\n", qmDownload, {}, {}, qsSaved,
         "200 OK", page, fresh, {"Range", "If-Modified-Since"}},
        {"gzip with a length", gzHead11 + "Content-Length: " + QByteArray::number(zipped.size()) + "\r\n\r\n" + zipped,
         qmDownload, {}, {}, qsSaved, "200 OK", page, fresh, {}},
        {"plain body", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nplain", qmDownload, {}, {}, qsSaved, "200 OK",
         QByteArray("plain"), fresh, {}},
        // Cut off: the framing or the coded stream tells; nothing is saved, and as a decoded body
        // cannot be continued by a range, no partial file waits either.
        {"gzip chunks cut off", chunkedGz + Chunked(zipped.left(zipped.size() / 2), 500), qmDownload, {}, {},
         qsDownloading, "Connection closed before the whole body arrived", std::nullopt, fresh, {}},
        {"gzip stream cut inside whole chunks", chunkedGz + Chunked(zipped.left(zipped.size() - 20), 500) + "0\r\n\r\n",
         qmDownload, {}, {}, qsDownloading, "Connection closed before the whole body arrived", std::nullopt, fresh, {}},
        {"gzip shorter than its length",
         gzHead11 + "Content-Length: " + QByteArray::number(zipped.size()) + "\r\n\r\n" + zipped.left(zipped.size() / 2),
         qmDownload, {}, {}, qsDownloading, "Connection closed before the whole body arrived", std::nullopt, fresh, {}},
        {"not gzip at all", gzHead11 + "Content-Length: 12\r\n\r\nnot gzipped!", qmDownload, {}, {}, qsDownloading,
         "Malformed compressed body", std::nullopt, fresh, {}},
        // Decisions taken on the header: the body of a reply not saved is never read into a file.
        {"not found", "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nnot here!", qmDownload, {}, {}, qsError,
         "404 Not Found", std::nullopt, fresh, {}},
        {"server error", "HTTP/1.1 500 Oops\r\nContent-Length: 4\r\n\r\noops", qmDownload, {}, {}, qsError,
         "500 Oops", std::nullopt, fresh, {}},
        {"update unchanged", "HTTP/1.1 304 Not Modified\r\nContent-Length: 999\r\n\r\n", qmUpdate, {}, {}, qsUpdated,
         "304 Not Modified", std::nullopt, {"If-Modified-Since: " + date, "Accept-Encoding: gzip"}, {}},
        // A resumed item asks for the resource's own bytes from the offset; a 206 continues the
        // partial file.
        {"resumed", "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 1499-3999/4000\r\nContent-Length: 2501\r\n\r\n" +
                        Pattern(1499, 2501),
         qmDownload, "Incomplete (1500 bytes)", Pattern(0, 1499) + "?", qsSaved, "206 Partial Content",
         Pattern(0, 4000), {"Range: bytes=1499-"}, {"Accept-Encoding", "If-Modified-Since"}},
    };
    int n = 0;
    for (const FastCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestHttpReply reply;
        reply.raw = c.raw;
        const QByteArray path = "/f" + QByteArray::number(++n) + ".htm";
        server.route(path, reply);
        const QByteArray url = server.url(path);
        const QString file = FileOf(url);
        if (!c.partial.isEmpty()) {
            QDir().mkpath(QFileInfo(file).absolutePath());
            WriteFile(TThreadHTTP::PartialFileName(file), c.partial);
        }
        TTKQItem* item = QueueItem(url, c.mark, c.result, date);
        const int before = server.requests().size();

        ASSERT_TRUE(Run(item));

        Loaded(item);
        EXPECT_EQ(item->State, c.state);
        if (c.state == qsDownloading) {
            EXPECT_EQ(Slot().Connection().State(), hsError);
            EXPECT_EQ(Slot().Connection().Status(), c.outcome);
        } else {
            EXPECT_EQ(item->Result, c.outcome);
            EXPECT_EQ(Slot().Connection().State(), hsComplete);
        }
        if (c.file)
            EXPECT_TRUE(ReadFile(file) == *c.file);
        else
            EXPECT_FALSE(Exists(file));
        EXPECT_TRUE(Companions(file).isEmpty()) << Companions(file).join(' ').toStdString();
        const QList<QByteArray> requests = server.requests().mid(before);
        ASSERT_FALSE(requests.isEmpty());
        EXPECT_EQ(Method(requests[0]), "GET");
        EXPECT_TRUE(requests[0].startsWith("GET " + path + " HTTP/1.1\r\n"));
        for (const QByteArray& line : c.lines)
            EXPECT_TRUE(HasLine(requests[0], line)) << line.constData();
        for (const QByteArray& start : c.absent)
            EXPECT_FALSE(HasLineStarting(requests[0], start)) << start.constData();
        EXPECT_EQ(requests.size(), 1);
        Slot().Connection().ReleaseThread();
    }
    EXPECT_TRUE(shown.texts().isEmpty()) << shown.texts().join('\n').toStdString();
}

TEST_F(ConnectionWorkerFastTest, ARedirectIsFollowedWithGetsOnly) {
    TestHttpReply moved;
    moved.raw = "HTTP/1.1 302 Found\r\nLocation: /there.gif\r\nContent-Length: 5\r\n\r\nmoved";
    server.route("/here.gif", moved);
    TestHttpReply there;
    there.raw = "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nGIF8";
    server.route("/there.gif", there);
    TTKQItem* item = QueueItem(server.url("/here.gif"));

    ASSERT_TRUE(Run(item));

    EXPECT_EQ(Methods(server.requests()), (QList<QByteArray>{"GET /here.gif", "GET /there.gif"}));
    EXPECT_EQ(ReadFile(FileOf(server.url("/here.gif"))), "GIF8");
    EXPECT_EQ(Loaded(item)->State, qsSaved);
}

TEST_F(ConnectionWorkerFastTest, ACodedPartIsNeverJoinedToThePartialFile) {
    const QByteArray whole = Pattern(0, 4000);
    ScriptedReplyServer scripted({
        "HTTP/1.1 206 Partial Content\r\nContent-Encoding: gzip\r\nContent-Range: bytes 1499-3999/4000\r\n"
        "Content-Length: 10\r\n\r\n0123456789",
        "HTTP/1.1 200 OK\r\nContent-Length: 4000\r\n\r\n" + whole,
    });
    const QByteArray url = scripted.url("/big.bin");
    const QString file = FileOf(url);
    QDir().mkpath(QFileInfo(file).absolutePath());
    WriteFile(TThreadHTTP::PartialFileName(file), Pattern(0, 1499) + "?");
    TTKQItem* item = QueueItem(url, qmDownload, "Incomplete (1500 bytes)");

    ASSERT_TRUE(Run(item));

    // The whole resource is asked for again, and this time may come coded.
    const QList<QByteArray> requests = scripted.requests();
    ASSERT_EQ(Methods(requests), (QList<QByteArray>{"GET /big.bin", "GET /big.bin"}));
    EXPECT_TRUE(HasLine(requests[0], "Range: bytes=1499-"));
    EXPECT_FALSE(HasLineStarting(requests[1], "Range"));
    EXPECT_TRUE(HasLine(requests[1], "Accept-Encoding: gzip"));
    EXPECT_TRUE(ReadFile(file) == whole);
    EXPECT_EQ(Loaded(item)->State, qsSaved);
    EXPECT_TRUE(Companions(file).isEmpty());
    // The slot keeps its connection; it goes with the slot, before the server.
    slotList.clear();
}
