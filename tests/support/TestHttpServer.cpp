/*
 * A scripted HTTP server on a loopback port for tests. A background thread accepts connections and
 * starts one worker thread per connection. Each worker reads the request head, records it, and
 * looks up the reply registered for its path, or a 404. It then sends that reply with optional
 * delays, piecewise sending, ranges, chunking, stalls, truncation or a reset. One mutex guards the
 * routes, recorded requests, open sockets and workers; one condition variable signals new requests
 * and wakes pauses when stop() begins.
 */
#include "support/TestHttpServer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Reading stops once the head reaches 64 KiB, and whatever arrived is treated as the request.
constexpr qint64 kMaxRequest = 64 * 1024;

sockaddr_in Loopback(quint16 port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// The target of a request line, reduced to its path when it is absolute (a proxy request).
QByteArray TargetPath(const QByteArray& request) {
    const QByteArray firstLine = request.left(request.indexOf("\r\n"));
    const QList<QByteArray> words = firstLine.split(' ');
    if (words.size() < 2)
        return {};
    QByteArray target = words[1];
    if (target.toLower().startsWith("http://")) {
        const qsizetype slash = target.indexOf('/', 7);
        target = slash < 0 ? QByteArray("/") : target.mid(slash);
    }
    return target;
}

// Only the first number of the first Range header is used: "Range: bytes=100-199" gives 100.
// Returns -1 when there is no Range header, and "bytes=-500" gives 0, which sendReply treats as no
// range.
qint64 RangeStart(const QByteArray& request) {
    for (const QByteArray& line : request.split('\n')) {
        const QByteArray l = line.trimmed();
        if (l.toLower().startsWith("range:")) {
            QByteArray v = l.mid(6).trimmed();
            if (v.toLower().startsWith("bytes="))
                v = v.mid(6);
            return v.left(v.indexOf('-')).toLongLong();
        }
    }
    return -1;
}

} // namespace

// Binding to port 0 lets the kernel choose the port, which is read back with getsockname. The
// accept thread starts only after port_ is set.
TestHttpServer::TestHttpServer() {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a = Loopback(0);
    ::bind(listenFd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listenFd_, 64);
    socklen_t len = sizeof a;
    getsockname(listenFd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    acceptThread_ = std::thread([this] { acceptLoop(); });
}

TestHttpServer::~TestHttpServer() {
    stop();
}

QByteArray TestHttpServer::hostPort() const {
    return "127.0.0.1:" + QByteArray::number(port_);
}

QByteArray TestHttpServer::url(const QByteArray& path) const {
    return "http://" + hostPort() + path;
}

void TestHttpServer::route(const QByteArray& path, const TestHttpReply& reply) {
    std::lock_guard lock(mutex_);
    routes_[path] = reply;
}

QList<QByteArray> TestHttpServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

QByteArray TestHttpServer::lastRequest() const {
    std::lock_guard lock(mutex_);
    return requests_.isEmpty() ? QByteArray() : requests_.last();
}

bool TestHttpServer::waitForRequests(int count, int timeoutMs) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [&] { return requests_.size() >= count; });
}

// The exchange makes repeat calls return at once. The accept thread is joined first, so no new
// workers appear. Shutting down open sockets then unblocks workers stuck in send, and notify_all
// ends their pauses and stalls, so the joins below can finish.
void TestHttpServer::stop() {
    if (stopping_.exchange(true))
        return;
    if (acceptThread_.joinable())
        acceptThread_.join();
    {
        std::lock_guard lock(mutex_);
        for (int fd : openFds_)
            ::shutdown(fd, SHUT_RDWR);
        changed_.notify_all();
    }
    for (Worker& w : workers_)
        w.thread.join();
    workers_.clear();
    ::close(listenFd_);
}

namespace {

// The generated body repeats a table whose length is prime, so that no power-of-two block of it
// repeats and a misplaced block shows.
constexpr qint64 kPatternPeriod = 65521;

const QByteArray& PatternTable() {
    static const QByteArray table = [] {
        QByteArray t(kPatternPeriod, Qt::Uninitialized);
        for (qint64 i = 0; i < kPatternPeriod; ++i)
            t[i] = char((quint64(i) * 131 + (quint64(i) >> 8) * 7 + 13) & 0xff);
        return t;
    }();
    return table;
}

// Copies size bytes of the endless pattern from an absolute offset, in runs that wrap at the
// table's end. With offset 65520 and size 3, it copies table[65520], then table[0] and table[1].
void CopyPattern(qint64 offset, char* to, qint64 size) {
    const QByteArray& table = PatternTable();
    while (size > 0) {
        const qint64 at = offset % kPatternPeriod;
        const qint64 n = std::min(size, kPatternPeriod - at);
        std::copy(table.constData() + at, table.constData() + at + n, to);
        to += n;
        offset += n;
        size -= n;
    }
}

} // namespace

QByteArray TestHttpServer::PatternBytes(qint64 offset, qint64 size) {
    QByteArray bytes(size, Qt::Uninitialized);
    CopyPattern(offset, bytes.data(), size);
    return bytes;
}

// Returns a port that was free when probed and has no listener once the socket is closed, unless
// another program binds it meanwhile.
quint16 TestHttpServer::ClosedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = Loopback(0);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

// Polls with a 50 ms timeout so stopping_ is checked regularly instead of blocking in accept.
// connections_ counts every accepted socket.
void TestHttpServer::acceptLoop() {
    while (!stopping_) {
        pollfd p{listenFd_, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0)
            continue;
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        ++connections_;
        std::lock_guard lock(mutex_);
        // Threads of finished connections are joined as new ones come, so that a long run does
        // not pile up their stacks.
        std::erase_if(workers_, [](Worker& w) {
            if (!w.done->load())
                return false;
            w.thread.join();
            return true;
        });
        // The socket is registered before its worker starts, so stop() can shut it down; serve
        // removes it before closing.
        openFds_.push_back(fd);
        auto done = std::make_shared<std::atomic<bool>>(false);
        workers_.push_back({std::thread([this, fd, done] {
                                serve(fd);
                                *done = true;
                            }),
                            done});
    }
}

// Reads until a blank line ends the head (CRLF or bare LF), the cap is reached, the peer closes,
// or stop begins. A request body is recorded only as far as it arrived together with the head.
void TestHttpServer::serve(int fd) {
    QByteArray request;
    char buffer[4096];
    while (!stopping_ && !request.contains("\r\n\r\n") && !request.contains("\n\n") &&
           request.size() < kMaxRequest) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0)
            continue;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        request.append(buffer, n);
    }
    TestHttpReply reply;
    {
        std::lock_guard lock(mutex_);
        // Even an empty request, from a client that closed without sending, is recorded and
        // counted by waitForRequests, but it gets no reply.
        requests_.append(request);
        changed_.notify_all();
        const QByteArray path = TargetPath(request);
        if (routes_.contains(path)) {
            reply = routes_.value(path);
        } else {
            reply.status = "HTTP/1.0 404 Not Found";
            reply.body = "<html><body>Not Found</body></html>";
        }
    }
    if (!stopping_ && !request.isEmpty())
        sendReply(fd, reply, request, request.startsWith("HEAD "));
    {
        std::lock_guard lock(mutex_);
        std::erase(openFds_, fd);
    }
    ::close(fd);
}

void TestHttpServer::sendReply(int fd, const TestHttpReply& reply, const QByteArray& request, bool head) {
    // The reply goes out as a head and a body (kept apart so a large body is never copied).
    QByteArray bytes = reply.raw;
    QByteArray body;
    qint64 generated = -1; // size of a body generated while sending
    qint64 generatedStart = 0;
    // A non-empty raw is sent unchanged as the whole reply, skipping status, headers, range and
    // chunking. Delays, limits and the close mode still apply.
    if (bytes.isEmpty()) {
        // A generated body without chunks is produced while sending, never held whole.
        const bool streamed = reply.generatedSize >= 0 && reply.chunkSize == 0;
        if (streamed)
            generated = reply.generatedSize;
        else
            body = reply.generatedSize >= 0 ? PatternBytes(0, reply.generatedSize) : reply.body;
        QByteArray status = reply.status;
        QList<QByteArray> headers = reply.headers;
        // A missing range, or one starting at 0, is served as the plain reply. With a 1000-byte
        // body and "bytes=400-", the header reads bytes 400-999/1000 and the last 600 bytes are
        // sent.
        const qint64 start = reply.honourRange ? RangeStart(request) : -1;
        if (start > 0) {
            const qint64 total = generated >= 0 ? generated : body.size();
            status = "HTTP/1.0 206 Partial Content";
            headers.append("Content-Range: bytes " + QByteArray::number(start) + '-' +
                           QByteArray::number(total - 1) + '/' + QByteArray::number(total));
            if (generated >= 0) {
                generatedStart = start;
                generated -= start;
            } else {
                body = body.mid(start);
            }
        }
        // Chunking frames the possibly ranged body in chunkSize pieces with hex sizes and a
        // closing zero chunk, and adds no Content-Length. Otherwise declaredLength, when set,
        // replaces the real length in the header.
        if (reply.chunkSize > 0) {
            headers.append("Transfer-Encoding: chunked");
            QByteArray framed;
            for (qint64 at = 0; at < body.size(); at += reply.chunkSize) {
                const QByteArray piece = body.mid(at, reply.chunkSize);
                framed += QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
            }
            framed += "0\r\n\r\n";
            body = framed;
        } else if (reply.contentLength) {
            const qint64 length =
                reply.declaredLength >= 0 ? reply.declaredLength : (generated >= 0 ? generated : body.size());
            headers.append("Content-Length: " + QByteArray::number(length));
        }
        bytes = status + "\r\n";
        for (const QByteArray& h : headers)
            bytes += h + "\r\n";
        bytes += "\r\n";
        // A HEAD reply keeps every header, including the Content-Length computed for the body, but
        // sends no body.
        if (head) {
            body.clear();
            generated = -1;
        }
    }

    const auto pause = [this](int ms) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping_.load(); });
    };
    if (reply.delayMs > 0)
        pause(reply.delayMs);

    // total counts head plus body. stallAfter and closeAfter cut it at a byte count measured from
    // the start of the head, not of the body.
    const qint64 total = bytes.size() + (generated >= 0 ? generated : body.size());
    QByteArray piece(generated >= 0 ? 64 * 1024 : 0, Qt::Uninitialized);
    qint64 limit = total;
    if (reply.stallAfter >= 0)
        limit = std::min(limit, reply.stallAfter);
    if (reply.closeAfter >= 0)
        limit = std::min(limit, reply.closeAfter);
    qint64 sent = 0;
    while (sent < limit && !stopping_) {
        const bool inHead = sent < bytes.size();
        // The head and body never share a send call, and pieceSize splits both further. A
        // generated body is produced into piece 64 KiB at a time.
        qint64 size = std::min(limit, inHead ? qint64(bytes.size()) : total) - sent;
        if (reply.pieceSize > 0)
            size = std::min<qint64>(size, reply.pieceSize);
        const char* from;
        if (inHead) {
            from = bytes.constData() + sent;
        } else if (generated >= 0) {
            size = std::min<qint64>(size, piece.size());
            // Adds generatedStart to the body position, so a ranged reply sends the same bytes
            // PatternBytes gives for that part of the whole body.
            CopyPattern(generatedStart + sent - bytes.size(), piece.data(), size);
            from = piece.constData();
        } else {
            from = body.constData() + (sent - bytes.size());
        }
        const ssize_t n = ::send(fd, from, size_t(size), MSG_NOSIGNAL);
        if (n <= 0)
            return;
        sent += n;
        if (reply.pieceSize > 0 && reply.pieceDelayMs > 0 && sent < limit)
            pause(reply.pieceDelayMs);
    }
    // A stall that comes before any close point keeps the connection open and silent until stop().
    if (reply.stallAfter >= 0 && (reply.closeAfter < 0 || reply.stallAfter < reply.closeAfter)) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return stopping_.load(); });
        return;
    }
    if (reply.reset) {
        // Linger on with a zero timeout makes close() send a reset instead of a normal close,
        // dropping any unsent data.
        linger l{1, 0};
        setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    } else {
        // Let the client read what was sent: close only our side and drain what it still sends.
        ::shutdown(fd, SHUT_WR);
    }
}
