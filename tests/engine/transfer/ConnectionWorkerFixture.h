#pragma once

#include "engine/queue/QueueFixture.h"

#include "engine/transfer/TTKSocket.h"
#include "engine/transfer/TThreadHTTP.h"
#include "engine/transfer/TssHTTP.h"
#include "net/FakeResolver.h"
#include "net/TagHTTP.h"
#include "pages/LocalNames.h"
#include "pages/UrlUtils.h"
#include "support/TestHttpServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QThread>
#include <QTimer>

#include <arpa/inet.h>
#include <functional>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Records the messages shown and whether each was shown on the user-interface thread.
class ThreadCheckingSink final : public MessageSink {
public:
    MessageButton show(MessageKind, const QString& text, const QList<MessageButton>& buttons) override {
        std::lock_guard lock(mutex_);
        texts_.append(text);
        if (QThread::currentThread() != QCoreApplication::instance()->thread())
            ++offThread_;
        return buttons.isEmpty() ? MessageButton::Ok : buttons.first();
    }
    QStringList texts() const {
        std::lock_guard lock(mutex_);
        return texts_;
    }
    int offThread() const {
        std::lock_guard lock(mutex_);
        return offThread_;
    }

private:
    mutable std::mutex mutex_;
    QStringList texts_;
    int offThread_ = 0;
};

// A server that answers the n-th connection with the n-th prepared reply (the last one again
// once they run out), whatever was asked: for replies that differ between the "HEAD" and the
// "GET" of one address.
class ScriptedReplyServer {
public:
    explicit ScriptedReplyServer(QList<QByteArray> replies) : replies_(std::move(replies)) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        const int one = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(fd_, 8);
        socklen_t length = sizeof address;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~ScriptedReplyServer() {
        stopping_ = true;
        ::shutdown(fd_, SHUT_RDWR); // wakes the accept
        thread_.join();
        ::close(fd_);
    }
    QByteArray url(const QByteArray& path) const {
        return "http://127.0.0.1:" + QByteArray::number(port_) + path;
    }
    QList<QByteArray> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    void Serve() {
        int served = 0;
        while (!stopping_) {
            const int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0) {
                if (errno == EINTR && !stopping_)
                    continue;
                return;
            }
            QByteArray request;
            char buffer[4096];
            while (!request.contains("\r\n\r\n")) {
                const ssize_t n = ::recv(c, buffer, sizeof buffer, 0);
                if (n <= 0)
                    break;
                request.append(buffer, n);
            }
            {
                std::lock_guard lock(mutex_);
                requests_.append(request);
            }
            const QByteArray& reply = replies_[std::min<qsizetype>(served++, replies_.size() - 1)];
            for (qsizetype sent = 0; sent < reply.size();) {
                const ssize_t n =
                    ::send(c, reply.constData() + sent, size_t(reply.size() - sent), MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                sent += n;
            }
            ::shutdown(c, SHUT_WR);
            while (::recv(c, buffer, sizeof buffer, 0) > 0) {
            }
            ::close(c);
        }
    }

    QList<QByteArray> replies_;
    int fd_ = -1;
    quint16 port_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    QList<QByteArray> requests_;
    std::thread thread_;
};

// A task in Personal Intranet mode saving under a temporary folder, slotList made on demand with
// the test's connection setup, and the test server.
class ConnectionWorkerFixture : public QueueFixture {
protected:
    void SetUp() override {
        QueueFixture::SetUp();
        destination = root.path() + "/site/";
        task->IntranetMode = true;
        task->Destination = destination;
        setup.resolver = resolver;
        setup.messages = &shown;
        setup.beep = [this] { ++beeps; };
        setup.timeOutSeconds = 10;
    }
    void TearDown() override {
        // Slots first: a transfer still running is stopped while its item and server exist.
        slotList.clear();
        server.stop();
        QueueFixture::TearDown();
    }

    TTKSocket& MakeSlot() {
        slotList.push_back(std::make_unique<TTKSocket>(app(), setup));
        TTKSocket& slot = *slotList.back();
        pool.append(&slot);
        slot.Pool = &pool;
        return slot;
    }
    TTKSocket& Slot() { return slotList.empty() ? MakeSlot() : *slotList.front(); }

    // Queues a resource with the given mark, result, date and size.
    TTKQItem* QueueItem(const QByteArray& url, int mark = qmDownload, const QByteArray& result = {},
                        const QByteArray& lastModified = {}, qint64 size = 0) {
        TTKQItem* item = Add(url, "Images", qsNone, mark, size, result);
        queue().LoadDetails(item);
        item->LastModified = lastModified;
        queue().WriteBack(item, true);
        return item;
    }

    // Polls `done` while this thread's events run (the transfers' calls need them), up to a
    // deadline.
    static bool WaitFor(const std::function<bool()>& done, int timeoutMs = 20000) {
        if (done())
            return true;
        QEventLoop loop;
        QTimer tick;
        QElapsedTimer clock;
        clock.start();
        QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
            if (done() || clock.elapsed() > timeoutMs)
                loop.quit();
        });
        tick.start(2);
        loop.exec();
        return done();
    }

    // Hands the item to the slot and waits until the transfer is over.
    bool Run(TTKQItem* item, TTKSocket& slot) {
        slot.StartItem(item);
        return WaitFor([&] { return slot.Connection().TransferDone(); });
    }
    bool Run(TTKQItem* item) { return Run(item, Slot()); }

    // The item with its stored texts loaded.
    TTKQItem* Loaded(TTKQItem* item) {
        queue().LoadDetails(item);
        return item;
    }

    QString FileOf(const QByteArray& url) const { return LocalFileName(destination, UrlDirectory(url), url); }
    static bool Exists(const QString& path) { return QFileInfo::exists(path); }
    // Files left beside `file` whose names continue it (temporary and partial files).
    static QStringList Companions(const QString& file) {
        const QFileInfo info(file);
        return QDir(info.absolutePath()).entryList({info.fileName() + ".*"}, QDir::Files);
    }
    static QByteArray Method(const QByteArray& request) { return request.left(request.indexOf(' ')); }
    static QByteArray Target(const QByteArray& request) { return request.split(' ').value(1); }
    static QList<QByteArray> Methods(const QList<QByteArray>& requests) {
        QList<QByteArray> methods;
        for (const QByteArray& r : requests)
            methods.append(Method(r) + ' ' + Target(r));
        return methods;
    }
    static bool HasLine(const QByteArray& request, const QByteArray& line) {
        return request.split('\n').contains(line + '\r');
    }
    static bool HasLineStarting(const QByteArray& request, const QByteArray& prefix) {
        for (const QByteArray& l : request.split('\n'))
            if (l.startsWith(prefix))
                return true;
        return false;
    }

    TestHttpServer server;
    std::shared_ptr<FakeResolver> resolver = std::make_shared<FakeResolver>();
    ThreadCheckingSink shown;
    std::atomic<int> beeps{0};
    TConnectionSetup setup;
    QString destination;
    TSocketPool pool;
    std::vector<std::unique_ptr<TTKSocket>> slotList;
};
