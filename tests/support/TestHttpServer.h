#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// What the test server answers for one path.
struct TestHttpReply {
    QByteArray status = "HTTP/1.0 200 OK";
    QList<QByteArray> headers; // further header lines, in order, without line ends
    QByteArray body;
    qint64 generatedSize = -1;  // >= 0: the body is PatternBytes(0, generatedSize) instead of `body`
    bool contentLength = true;  // send "Content-Length" (never with chunks)
    qint64 declaredLength = -1; // >= 0: the Content-Length to declare instead of the real one
    int chunkSize = 0;          // > 0: "Transfer-Encoding: chunked", chunks of this size
    QByteArray raw;             // not empty: sent as the whole reply, nothing added
    int delayMs = 0;            // pause before the first byte of the reply
    int pieceSize = 0;          // > 0: send in pieces of this many bytes ...
    int pieceDelayMs = 0;       // ... with this pause between them
    qint64 stallAfter = -1;     // >= 0: after this many reply bytes send nothing more until stopped
    qint64 closeAfter = -1;     // >= 0: close after this many reply bytes
    bool reset = false;         // end the connection with a reset instead of an orderly close
    bool honourRange = false;   // answer "Range:Bytes=N-" with "206 Partial Content" and the tail
};

// An HTTP/1.0 server for the tests, in this process, on 127.0.0.1 and an ephemeral port. Each
// connection gets its own thread; every request's exact bytes (up to the end of its header) are
// logged in the order they arrived. Paths without a reply get "404 Not Found".
class TestHttpServer {
public:
    TestHttpServer();
    ~TestHttpServer();
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    quint16 port() const { return port_; }
    // "127.0.0.1:<port>"
    QByteArray hostPort() const;
    // "http://127.0.0.1:<port>" followed by `path`
    QByteArray url(const QByteArray& path) const;

    // `path` is matched with its query; a proxy-style absolute target is matched by its path.
    void route(const QByteArray& path, const TestHttpReply& reply);

    QList<QByteArray> requests() const;
    QByteArray lastRequest() const;
    int connectionCount() const { return connections_; }
    // Waits until `count` requests have been logged.
    bool waitForRequests(int count, int timeoutMs = 5000) const;

    // Closes the listener and every connection (stalled ones included), then joins the threads.
    void stop();

    // Deterministic body bytes: byte i of a generated body.
    static QByteArray PatternBytes(qint64 offset, qint64 size);
    // A port on 127.0.0.1 where nothing listens (connecting is refused).
    static quint16 ClosedPort();

private:
    void acceptLoop();
    void serve(int fd);
    void sendReply(int fd, const TestHttpReply& reply, const QByteArray& request, bool head);

    int listenFd_ = -1;
    quint16 port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> connections_{0};
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    QMap<QByteArray, TestHttpReply> routes_;
    QList<QByteArray> requests_;
    std::vector<int> openFds_;
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::vector<Worker> workers_;
    std::thread acceptThread_;
};
