/*
 * Tests TagSocket end to end against a local TestHttpServer, with a FakeResolver standing in for
 * name and service lookups. A fixture builds one socket per test and routes every socket callback
 * into a shared event list. Each test drives the socket through Open, Connect, SendStream, then
 * ReadLine or ReadBody and Close, and checks the results. It also checks the exception types and
 * messages, the elapsed time against time-out bounds, and the order in which events fired. Some
 * tests call Cancel from a second thread while the test thread is blocked in a read or a lookup.
 */
#include "net/TagSocket.h"
#include "FakeResolver.h"
#include "NetErrors.h"
#include "net/SocketErrors.h"
#include "net/TMemoryBodySink.h"
#include "net/TagWinsock.h"
#include "support/QtPrinters.h"
#include "support/TestHttpServer.h"

#include <QElapsedTimer>
#include <QStringList>
#include <gtest/gtest.h>
#include <thread>

namespace {

// Gives every test a socket with service "http", default port 81 and a 10-unit time-out. The
// socket's callbacks append their names, or "Error:" plus the message, to the events list so that
// tests can compare whole sequences.
class SocketTest : public ::testing::Test {
protected:
    // The socket takes &winsock and the resolver, so both members are declared before socket and
    // are built first. Reordering the member fields would hand the socket unconstructed objects.
    SocketTest() : resolver(std::make_shared<FakeResolver>()), socket(&winsock, resolver) {
        // Open needs a loaded winsock. With an unloaded one, Open raises "Winsock is not loaded",
        // as the error-table test shows.
        winsock.Load();
        socket.SetService("http");
        // 81 differs from the "http" service port 80, so a test can tell which fallback set the
        // port. A failed service lookup gives 81; a found service gives 80.
        socket.SetDefaultPort(81);
        socket.SetTimeOut(10);
        socket.OnOpen = [this](TagSocket*) { Log("Open"); };
        socket.OnHostFound = [this](TagSocket*) { Log("HostFound"); };
        socket.OnServiceFound = [this](TagSocket*) { Log("ServiceFound"); };
        socket.OnConnected = [this](TagSocket*) { Log("Connected"); };
        socket.OnClosing = [this](TagSocket*) { Log("Closing"); };
        socket.OnClosed = [this](TagSocket*) { Log("Closed"); };
        socket.OnCancel = [this](TagSocket*) { Log("Cancel"); };
        // Records whether the handle still existed when the error was announced. The reset test
        // uses this to prove the error fires before the socket closes.
        socket.OnError = [this](TagSocket* s, QString& msg) {
            Log("Error:" + msg);
            socketOpenAtError = s->HasSocket();
        };
    }

    // Opens, connects and sends `request` to the test server's `path` reply.
    void Exchange(const QByteArray& path, const TestHttpReply& reply, const QByteArray& request = {}) {
        // The route must exist before the request arrives, otherwise the server has no reply for
        // the path.
        server.route(path, reply);
        socket.SetServer(server.hostPort());
        // Called before each Open in this file, including retries after a canceled or timed-out
        // attempt.
        socket.ResetFlags();
        socket.Open();
        socket.Connect();
        // An empty request selects a default GET. For example, path "/silent" sends "GET /silent
        // HTTP/1.0\r\n\r\n".
        socket.SendStream(request.isEmpty() ? "GET " + path + " HTTP/1.0\r\n\r\n" : request);
    }

    // Cancel fires its event on the canceling thread.
    void Log(const QString& event) {
        // Without the lock, an append from the canceler thread could race with the test thread's
        // own appends.
        std::lock_guard lock(eventsMutex);
        events << event;
    }

    TagWinsock winsock;
    std::shared_ptr<FakeResolver> resolver;
    TestHttpServer server;
    TagSocket socket;
    std::mutex eventsMutex;
    QStringList events;
    // Written only by OnError; it stays false in tests where no error is raised.
    bool socketOpenAtError = false;
};

// Checks each row separately. A numeric host skips the host lookup. Only a valid explicit port
// skips the service lookup: "abc", 0, 70000 and an empty port all fall back to the "http" service
// port 80.
TEST_F(SocketTest, OpenFindsAddressAndPort) {
    const struct {
        QByteArray server;
        quint16 port;
        int hostLookups;
        int serviceLookups;
    } cases[] = {
        {"127.0.0.1:8080", 8080, 0, 0},                          // no lookups at all
        {"localhost:8081", 8081, 1, 0}, {"localhost", 80, 1, 1}, // port of the "http" service
        {"127.0.0.1:abc", 80, 0, 1},                             // not a number: no port
        {"127.0.0.1:0", 80, 0, 1},      {"127.0.0.1:70000", 80, 0, 1}, {"127.0.0.1:", 80, 0, 1},
    };
    // The counters are reset per row, so each row counts only the lookups made by its own Open.
    for (const auto& c : cases) {
        resolver->hostLookups = 0;
        resolver->serviceLookups = 0;
        socket.SetServer(c.server);
        socket.ResetFlags();
        socket.Open();
        EXPECT_EQ(socket.Port(), c.port) << c.server.constData();
        EXPECT_EQ(socket.AddressText(), "127.0.0.1") << c.server.constData();
        EXPECT_EQ(resolver->hostLookups, c.hostLookups) << c.server.constData();
        EXPECT_EQ(resolver->serviceLookups, c.serviceLookups) << c.server.constData();
        EXPECT_TRUE(socket.HasSocket());
        // Close drops the handle, so the next row's Open starts without one.
        socket.Close();
        EXPECT_FALSE(socket.HasSocket());
    }
    // One startup per Open, so seven rows give seven.
    EXPECT_EQ(socket.StartupCount(), int(std::size(cases)));
}

// With no services known, "x" is neither a port nor a resolvable service. The port becomes the
// default 81 and ServiceFound still fires. No Error event appears, and no HostFound either,
// because the address is numeric.
TEST_F(SocketTest, UnknownServiceFallsBackToDefaultPortWithoutError) {
    resolver->services.clear();
    socket.SetServer("127.0.0.1:x");
    socket.Open();
    EXPECT_EQ(socket.Port(), 81);
    EXPECT_EQ(events, QStringList({"Open", "ServiceFound"}));
}

// For each bad setting, Open fires an Error event with exactly the text it then throws, and leaves
// no handle behind. A 128-character name gives a different message from an unknown name.
TEST_F(SocketTest, OpenErrorsAreAnnouncedThenRaised) {
    const struct {
        QByteArray server;
        QByteArray service;
        bool loaded;
        const char* message;
    } cases[] = {
        {"", "http", true, "Server property is required"},
        {"nowhere.invalid", "http", true, "[11001] Host not found"},
        {"127.0.0.1", "", true, "Service name is required"},
        {QByteArray(128, 'a'), "http", true, "Error resolving remote host"},
        {"127.0.0.1:80", "http", false, "Winsock is not loaded"},
    };
    for (const auto& c : cases) {
        events.clear();
        // The last row unloads winsock, which is why it is reloaded after the loop.
        c.loaded ? winsock.Load() : winsock.Unload();
        socket.SetServer(c.server);
        socket.SetService(c.service);
        socket.ResetFlags();
        EXPECT_EQ(ErrorOf([&] { socket.Open(); }), c.message);
        EXPECT_EQ(events.last(), QString("Error:") + c.message);
        EXPECT_FALSE(socket.HasSocket());
    }
    winsock.Load();
    socket.SetServer("nowhere.invalid");
    socket.SetService("http");
    // Besides the message text, the host-not-found failure must arrive as an ESocketError.
    EXPECT_THROW(socket.Open(), ESocketError);
}

// A refused connect must fail at once rather than wait for the 30-unit time-out, so the whole
// attempt has to finish within 5000 ms.
TEST_F(SocketTest, RefusedConnectionFailsAtOnce) {
    socket.SetServer("127.0.0.1:" + QByteArray::number(TestHttpServer::ClosedPort()));
    socket.SetTimeOut(30);
    QElapsedTimer clock;
    clock.start();
    socket.Open();
    try {
        socket.Connect();
        FAIL() << "connected to a closed port";
    } catch (const ESocketError& e) {
        EXPECT_EQ(e.Code(), 10061);
        EXPECT_EQ(e.Message(), "[10061] Connection refused");
    }
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(events.last(), "Error:[10061] Connection refused");
}

// stallAfter 0 means the server sends nothing. With a 300 ms time-out, ReadLine must throw after
// at least 290 ms (10 ms of slack for timer granularity) and well before 3000 ms. The socket must
// then report Expired and hold no handle.
TEST_F(SocketTest, SilentServerTimesOutAfterTimeOut) {
    TestHttpReply silent;
    silent.stallAfter = 0;
    socket.SetTimeOutMs(300);
    Exchange("/silent", silent);
    QElapsedTimer clock;
    clock.start();
    QByteArray line;
    try {
        socket.ReadLine(line);
        FAIL() << "no time-out";
    } catch (const ETimedOutError& e) {
        EXPECT_EQ(e.Message(), "Operation timed out");
    }
    EXPECT_GE(clock.elapsed(), 290);
    EXPECT_LT(clock.elapsed(), 3000);
    EXPECT_TRUE(socket.Expired());
    EXPECT_FALSE(socket.HasSocket());
    EXPECT_TRUE(events.contains("Error:Operation timed out"));
}

// The time-out counts idle time, not total time. Each 100 ms gap is shorter than 350 ms, so the
// read survives even though the 12 bytes take about 1.2 s in all.
TEST_F(SocketTest, ProgressRestartsTheCountdown) {
    // 12 bytes, one every 100 ms: far longer in all than the 350 ms idle time-out.
    TestHttpReply drip;
    drip.raw = "HTTP/1.0 200 OK\r\n\r\n" + QByteArray("abcdefghijkl");
    drip.pieceSize = 1;
    drip.pieceDelayMs = 100;
    // right(12) drops the status line, so the server sends only "abcdefghijkl" and ReadBody sees
    // nothing but body bytes.
    drip.raw = drip.raw.right(12);
    socket.SetTimeOutMs(350);
    Exchange("/drip", drip);
    TMemoryBodySink body;
    socket.ReadBody(body, 12);
    EXPECT_EQ(body.Data(), "abcdefghijkl");
    EXPECT_EQ(events.last(), "Closed");
}

// The server sends 3000 of the 5000 bytes and then goes quiet. The time-out must still leave those
// 3000 bytes in the sink.
TEST_F(SocketTest, BodyThatStopsArrivingTimesOut) {
    TestHttpReply stall;
    stall.raw = QByteArray(5000, 'x');
    stall.stallAfter = 3000;
    socket.SetTimeOutMs(300);
    Exchange("/stall", stall);
    TMemoryBodySink body;
    EXPECT_THROW(socket.ReadBody(body, 5000), ETimedOutError);
    EXPECT_EQ(body.Size(), 3000);
}

// Cancel, called 150 ms in, must end a ReadLine that would otherwise wait the full 30-unit
// time-out. ADD_FAILURE is used instead of FAIL so the test keeps running to join(); returning
// early would destroy a joinable std::thread, which calls std::terminate.
TEST_F(SocketTest, CancelFromAnotherThreadEndsAWait) {
    TestHttpReply silent;
    silent.stallAfter = 0;
    socket.SetTimeOut(30);
    Exchange("/silent", silent);
    std::thread canceler([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        socket.Cancel();
    });
    QElapsedTimer clock;
    clock.start();
    QByteArray line;
    try {
        socket.ReadLine(line);
        ADD_FAILURE() << "not canceled";
    } catch (const ECanceledError& e) {
        EXPECT_EQ(e.Message(), "Operation has been canceled");
    }
    canceler.join();
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_TRUE(socket.Canceled());
    EXPECT_FALSE(socket.HasSocket());
    // The Cancel event must come before the Error event that reports the cancellation.
    const qsizetype cancel = events.indexOf("Cancel");
    const qsizetype error = events.indexOf("Error:Operation has been canceled");
    ASSERT_GE(cancel, 0);
    EXPECT_GT(error, cancel);
}

// A cancel in the middle of a stalled body raises ECanceledError and keeps the 1000 bytes that
// arrived before the stall.
TEST_F(SocketTest, CancelDuringBodyKeepsWhatArrived) {
    TestHttpReply stall;
    stall.raw = QByteArray(2000, 'y');
    stall.stallAfter = 1000;
    socket.SetTimeOut(30);
    Exchange("/stall", stall);
    std::thread canceler([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        socket.Cancel();
    });
    TMemoryBodySink body;
    EXPECT_THROW(socket.ReadBody(body, 2000), ECanceledError);
    canceler.join();
    EXPECT_EQ(body.Size(), 1000);
}

// The resolver answers only after 1500 ms. Both the 200 ms time-out and a cancel at 100 ms must
// end Open well before that answer, under 1200 ms.
TEST_F(SocketTest, HostLookupCanTimeOutOrBeCanceled) {
    resolver->delayMs = 1500;
    socket.SetServer("localhost");
    socket.SetTimeOutMs(200);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(ErrorOf([&] { socket.Open(); }), "Operation timed out");
    EXPECT_LT(clock.elapsed(), 1200);

    socket.SetTimeOut(30);
    socket.ResetFlags();
    std::thread canceler([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        socket.Cancel();
    });
    clock.restart();
    EXPECT_EQ(ErrorOf([&] { socket.Open(); }), "Operation has been canceled");
    canceler.join();
    EXPECT_LT(clock.elapsed(), 1200);
    // Neither aborted lookup may announce a found host.
    EXPECT_FALSE(events.contains("HostFound"));
}

// Checks that CRLF, a bare LF and "\r\r\n" all end a line without leaving CR in it. Leading digits
// give the return code ("250 ok" gives 250, "25" gives 25); other lines give -1. The unterminated
// "last without end" yields an empty line and -1, after which the peer counts as closed.
TEST_F(SocketTest, ReadLineEndsAndCodes) {
    TestHttpReply lines;
    lines.raw = "250 ok\r\n"
                "HTTP/1.0 200 OK\n"
                "25\r\r\n"
                "\r\n"
                "last without end";
    Exchange("/lines", lines);
    const struct {
        const char* line;
        int code;
    } expected[] = {{"250 ok", 250}, {"HTTP/1.0 200 OK", -1}, {"25", 25}, {"", -1}, {"", -1}};
    for (const auto& e : expected) {
        // Preset to "stale" to prove ReadLine overwrites the buffer even when it returns an empty
        // line.
        QByteArray line = "stale";
        EXPECT_EQ(socket.ReadLine(line), e.code) << e.line;
        EXPECT_EQ(line, e.line);
    }
    EXPECT_TRUE(socket.PeerClosed());
}

// A 5000-byte line is cut to kMaxLine. The rest of it must be skipped up to its line end, so the
// next read returns "200 next" with code 200.
TEST_F(SocketTest, OverlongLineIsCutAndTheNextLineStaysInStep) {
    TestHttpReply lines;
    lines.raw = QByteArray(5000, 'L') + "\r\n200 next\r\n";
    Exchange("/long", lines);
    QByteArray line;
    socket.ReadLine(line);
    EXPECT_EQ(line, QByteArray(TagSocket::kMaxLine, 'L'));
    EXPECT_EQ(socket.ReadLine(line), 200);
    EXPECT_EQ(line, "200 next");
}

// The second ReadLine consumes the blank line after the status. Any body bytes already buffered by
// the line reader must still reach ReadBody(-1), so all 20000 bytes arrive intact.
TEST_F(SocketTest, LineReaderLeavesBodyBytesForTheBody) {
    // Header and body arrive in one segment; the line reader must not swallow the body.
    TestHttpReply reply;
    reply.raw = "HTTP/1.0 200 OK\r\n\r\n" + TestHttpServer::PatternBytes(0, 20000);
    Exchange("/one", reply);
    QByteArray line;
    socket.ReadLine(line);
    socket.ReadLine(line);
    EXPECT_TRUE(line.isEmpty());
    TMemoryBodySink body;
    socket.ReadBody(body, -1);
    EXPECT_EQ(body.Data(), TestHttpServer::PatternBytes(0, 20000));
}

// The sink accumulates across calls. Length 0 adds nothing, 4 adds exactly "0123", and -1 reads
// until the peer closes, adding the remaining six bytes.
TEST_F(SocketTest, ReadBodyLengths) {
    TestHttpReply reply;
    reply.raw = "0123456789";
    Exchange("/ten", reply);
    TMemoryBodySink body;
    QElapsedTimer clock;
    clock.start();
    socket.ReadBody(body, 0);
    EXPECT_EQ(body.Size(), 0);
    EXPECT_EQ(events.last(), "Closed");
    socket.ReadBody(body, 4);
    EXPECT_EQ(body.Data(), "0123");
    socket.ReadBody(body, -1); // up to the close
    EXPECT_EQ(body.Data(), "0123456789");
    EXPECT_EQ(events.last(), "Closed");
}

// The server closes after 700 of the promised 1000 bytes. This must raise EIncompleteError with
// BodyCutShort, keep the 700 bytes, and not leave "Closed" as the last event.
TEST_F(SocketTest, BodyShortOfItsLengthIsIncomplete) {
    TestHttpReply reply;
    reply.raw = QByteArray(700, 'z');
    Exchange("/short", reply);
    TMemoryBodySink body;
    try {
        socket.ReadBody(body, 1000);
        FAIL() << "a short body counted as complete";
    } catch (const EIncompleteError& e) {
        EXPECT_EQ(e.Code(), SocketCode::BodyCutShort);
    }
    EXPECT_EQ(body.Size(), 700);
    EXPECT_FALSE(events.contains("Closed") && events.last() == "Closed");
}

// The server sends 100 bytes and then resets the connection. The 200 ms sleep lets the reset
// arrive, so ReadBody reads the data and then meets the reset. The error must be announced while
// the handle still exists, followed by Closing and Closed.
TEST_F(SocketTest, ConnectionResetClosesBeforeRaising) {
    TestHttpReply reply;
    reply.raw = QByteArray(100, 'r');
    reply.stallAfter = -1;
    reply.closeAfter = 100;
    reply.reset = true;
    reply.delayMs = 0;
    Exchange("/reset", reply);
    // Wait until the reset has certainly arrived, then read past the data.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    TMemoryBodySink body;
    try {
        socket.ReadBody(body, 1000);
        FAIL() << "no error after a reset";
    } catch (const ESocketError& e) {
        EXPECT_EQ(e.Code(), 10054);
        EXPECT_EQ(e.Message(), "[10054] Connection reset by peer");
    }
    EXPECT_TRUE(socketOpenAtError);
    EXPECT_FALSE(socket.HasSocket());
    EXPECT_EQ(events.mid(events.size() - 3),
              QStringList({"Error:[10054] Connection reset by peer", "Closing", "Closed"}));
}

TEST_F(SocketTest, SendProgressRoundsHalvesToEven) {
    TestHttpReply reply;
    reply.raw = "HTTP/1.0 200 OK\r\n\r\n";
    server.route("/p", reply);
    QList<std::pair<int, qint64>> progress;
    socket.OnProgress = [&](TagSocket*, int perc, qint64 transferred) {
        progress.append({perc, transferred});
    };
    socket.SetServer(server.hostPort());
    socket.Open();
    socket.Connect();
    QByteArray request = "GET /p HTTP/1.0\r\n";
    // The status line is 17 bytes, so 4581 filler bytes plus CRLF make the request exactly 4600
    // bytes.
    request += QByteArray(4600 - request.size() - 2, 'h') + "\r\n";
    socket.SendStream(request);
    // 2047 of 4600 is 44.5 %, which goes to the even 44.
    const QList<std::pair<int, qint64>> expected = {{44, 2047}, {89, 4094}, {100, 4600}, {0, 0}};
    EXPECT_EQ(progress, expected);
}

// The explicit port means only the host lookup runs, so HostFound fires but ServiceFound does not.
// The first "Closed" comes from the peer closing during ReadBody; the explicit Close then adds
// Closing and Closed.
TEST_F(SocketTest, EventsOfAWholeExchange) {
    TestHttpReply reply;
    reply.raw = "hello";
    server.route("/e", reply);
    socket.SetServer("localhost:" + QByteArray::number(server.port()));
    socket.ResetFlags();
    socket.Open();
    socket.Connect();
    socket.SendStream("GET /e HTTP/1.0\r\n\r\n");
    TMemoryBodySink body;
    socket.ReadBody(body, -1);
    socket.Close();
    EXPECT_EQ(events, QStringList({"Open", "HostFound", "Connected", "Closed", "Closing", "Closed"}));
    EXPECT_EQ(server.lastRequest(), "GET /e HTTP/1.0\r\n\r\n");
}

TEST_F(SocketTest, ReadingWithoutASocketIsAnError) {
    QByteArray line;
    // Reading before any Open or Connect must raise this message rather than wait.
    EXPECT_EQ(ErrorOf([&] { socket.ReadLine(line); }), "You have to connect to the server first");
}

// One byte every 50 ms is 20 bytes a second. Each gap is far below the 30-unit idle time-out, so
// only the speed check can end the read, and it must do so within 3000 ms and drop the handle.
TEST_F(SocketTest, SlowDripIsAbortedByTheSpeedLimit) {
    TestHttpReply drip;
    drip.raw = QByteArray(1000, 'd');
    drip.pieceSize = 1;
    drip.pieceDelayMs = 50;
    socket.SetTimeOut(30);
    socket.SetLowSpeedLimit(1000, 400); // 1000 bytes a second; the drip gives 20
    Exchange("/drip", drip);
    TMemoryBodySink body;
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(ErrorOf([&] { socket.ReadBody(body, 1000); }), "Transfer too slow");
    EXPECT_LT(clock.elapsed(), 3000);
    EXPECT_FALSE(socket.HasSocket());
}

// 100 bytes every 20 ms would take about 20 s for 100000 bytes. Progress is steady, so only the
// 500 ms deadline can stop the read. It must raise "Transfer took too long" with some bytes
// already stored in the sink.
TEST_F(SocketTest, DeadlineEndsAStreamThatNeverStops) {
    TestHttpReply drip;
    drip.raw = QByteArray(100000, 'd');
    drip.pieceSize = 100;
    drip.pieceDelayMs = 20; // steady progress: neither idle nor slow
    socket.SetTimeOut(30);
    socket.SetTransferDeadlineMs(500);
    Exchange("/drip", drip);
    TMemoryBodySink body;
    QElapsedTimer clock;
    clock.start();
    try {
        socket.ReadBody(body, -1);
        FAIL() << "no deadline";
    } catch (const ETimedOutError& e) {
        EXPECT_EQ(e.Message(), "Transfer took too long");
    }
    EXPECT_LT(clock.elapsed(), 3000);
    EXPECT_GT(body.Size(), 0);
}

} // namespace
