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
    for (std::thread& t : threads_)
        t.join();
    threads_.clear();
    ::close(listenFd_);
}

QByteArray TestHttpServer::PatternBytes(qint64 offset, qint64 size) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i) {
        const quint64 n = quint64(offset + i);
        bytes[i] = char((n * 131 + (n >> 8) * 7 + 13) & 0xff);
    }
    return bytes;
}

quint16 TestHttpServer::ClosedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = Loopback(0);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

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
        openFds_.push_back(fd);
        threads_.emplace_back([this, fd] { serve(fd); });
    }
}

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
    QByteArray bytes = reply.raw;
    if (bytes.isEmpty()) {
        QByteArray body = reply.generatedSize >= 0 ? PatternBytes(0, reply.generatedSize) : reply.body;
        QByteArray status = reply.status;
        QList<QByteArray> headers = reply.headers;
        const qint64 start = reply.honourRange ? RangeStart(request) : -1;
        if (start > 0) {
            const qint64 total = body.size();
            status = "HTTP/1.0 206 Partial Content";
            headers.append("Content-Range: bytes " + QByteArray::number(start) + '-' +
                           QByteArray::number(total - 1) + '/' + QByteArray::number(total));
            body = body.mid(start);
        }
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
            const qint64 length = reply.declaredLength >= 0 ? reply.declaredLength : body.size();
            headers.append("Content-Length: " + QByteArray::number(length));
        }
        bytes = status + "\r\n";
        for (const QByteArray& h : headers)
            bytes += h + "\r\n";
        bytes += "\r\n";
        if (!head)
            bytes += body;
    }

    const auto pause = [this](int ms) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping_.load(); });
    };
    if (reply.delayMs > 0)
        pause(reply.delayMs);

    qint64 limit = bytes.size();
    if (reply.stallAfter >= 0)
        limit = std::min(limit, reply.stallAfter);
    if (reply.closeAfter >= 0)
        limit = std::min(limit, reply.closeAfter);
    qint64 sent = 0;
    while (sent < limit && !stopping_) {
        qint64 piece = limit - sent;
        if (reply.pieceSize > 0)
            piece = std::min<qint64>(piece, reply.pieceSize);
        const ssize_t n = ::send(fd, bytes.constData() + sent, size_t(piece), MSG_NOSIGNAL);
        if (n <= 0)
            return;
        sent += n;
        if (reply.pieceSize > 0 && reply.pieceDelayMs > 0 && sent < limit)
            pause(reply.pieceDelayMs);
    }
    if (reply.stallAfter >= 0 && (reply.closeAfter < 0 || reply.stallAfter < reply.closeAfter)) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return stopping_.load(); });
        return;
    }
    if (reply.reset) {
        linger l{1, 0};
        setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    } else {
        // Let the client read what was sent: close only our side and drain what it still sends.
        ::shutdown(fd, SHUT_WR);
    }
}
