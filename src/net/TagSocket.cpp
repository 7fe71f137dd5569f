/*
 * Runs one TCP connection over a non-blocking socket and turns every wait into a bounded poll.
 * Open resolves the host (an IPv4 literal, a resolver's known address, or a lookup on a helper
 * thread), finds the port and creates the socket. PollOnce waits on the socket together with a
 * wake descriptor for at most a second at a time, and PumpSocket turns its result into the
 * connected_, writable_, readable_ and errorPending_ flags. Each Raise method stops the countdown,
 * reports through OnError and throws. mutex_ guards fd_, tlsSession_ and pending_, which Cancel
 * may touch from another thread.
 */
#include "net/TagSocket.h"

#include "net/SocketErrors.h"
#include "net/THostResolver.h"
#include "net/TSystemResolver.h"
#include "net/TTlsSession.h"
#include "net/TagWinsock.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

// A host lookup running on a helper thread. The socket may give up on it (time-out, cancel); the
// helper then finishes alone and the shared state goes with the last owner.
struct TagSocket::Lookup {
    // Guards done, code and address, which the helper thread writes and the socket reads.
    std::mutex mutex;
    bool done = false;
    int code = 0;
    quint32 address = 0;
    // The helper writes here once its result is in, so the socket's poll ends at once; if eventfd
    // fails this is -1, and the wait only notices the result after each poll of at most a second.
    int eventFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    ~Lookup() {
        if (eventFd >= 0)
            ::close(eventFd);
    }
};

namespace {

// The descriptors are non-blocking, so the loop ends on EAGAIN with the counter back at zero; a
// later poll then no longer reports it as readable.
void DrainEventFd(int fd) {
    quint64 value;
    while (::read(fd, &value, sizeof value) > 0) {
    }
}

// Measured on the steady clock, so changes to the wall clock move no deadline or speed window.
qint64 MsSince(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t)
        .count();
}

} // namespace

// Without a given winsock the socket owns one; without a resolver it uses the system one. A failed
// eventfd leaves wakeFd_ at -1, which Wake, ResetFlags and the destructor check for.
TagSocket::TagSocket(TagWinsock* winsock, std::shared_ptr<THostResolver> resolver)
    : winsock_(winsock), resolver_(std::move(resolver)) {
    if (!winsock_) {
        ownWinsock_ = std::make_unique<TagWinsock>();
        winsock_ = ownWinsock_.get();
    }
    if (!resolver_)
        resolver_ = std::make_shared<TSystemResolver>();
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

TagSocket::~TagSocket() {
    // Each counted Startup gets one Cleanup; its errors are swallowed, because a destructor must
    // not throw.
    CloseQuietly();
    for (int i = 0; i < startupCount_; ++i) {
        try {
            winsock_->Cleanup();
        } catch (const ENetError&) {
        }
    }
    if (wakeFd_ >= 0)
        ::close(wakeFd_);
}

bool TagSocket::WinsockLoaded() const {
    return winsock_->IsLoaded();
}

void TagSocket::SetWinsockLoaded(bool loaded) {
    if (loaded && !winsock_->IsLoaded())
        winsock_->Load();
    else if (!loaded && winsock_->IsLoaded())
        winsock_->Unload();
}

bool TagSocket::HasSocket() const {
    std::lock_guard lock(mutex_);
    return fd_ >= 0;
}

// Clears what one request leaves behind, before Open or ReuseConnection; pending_ is reset under
// the mutex because Cancel resets it from another thread.
void TagSocket::ResetFlags() {
    canceled_ = false;
    counter_.ClearExpired();
    {
        std::lock_guard lock(mutex_);
        pending_.reset();
    }
    errorPending_ = false;
    hostFound_ = false;
    serviceFound_ = false;
    connected_ = false;
    readable_ = false;
    writable_ = false;
    peerClosed_ = false;
    // Only a wake given since the last drain has anything to drain.
    if (wakeFd_ >= 0 && wakeGiven_.exchange(false))
        DrainEventFd(wakeFd_);
}

// The first three characters read as decimal digits: "250 OK" gives 250, "2x0" gives -1, and a
// short line such as "25" gives 25.
int TagSocket::ReplyCode(const QByteArray& line) const {
    const QByteArray head = line.left(3);
    if (head.isEmpty())
        return -1;
    int value = 0;
    for (char c : head) {
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

// ---------------------------------------------------------------------------------------------
// Error steps

void TagSocket::RaiseSocketError(int code) {
    // Code 0 means no error: the call returns without raising.
    if (code == 0)
        return;
    counter_.Stop();
    QString message = SocketErrorMessage(code);
    if (OnError)
        OnError(this, message);
    // Nothing more may pass over a connection whose server is not the one it claims to be.
    if (code == SocketCode::ConnectionReset || IsSecureFailure(code))
        Close();
    // A body cut short or badly chunked throws EIncompleteError, which callers can tell apart from
    // other socket errors.
    if (code == SocketCode::BodyCutShort || code == SocketCode::BadChunk)
        throw EIncompleteError(code, message);
    throw ESocketError(code, message);
}

void TagSocket::RaiseTimeOut() {
    RaiseTimedOut(SocketErrorMessage(SocketCode::TimedOut));
}

// Shared by the idle time-out and the limits. Dropping pending_ leaves a running lookup to finish
// alone; the connection is always closed.
void TagSocket::RaiseTimedOut(QString message) {
    counter_.Stop();
    if (OnError)
        OnError(this, message);
    {
        std::lock_guard lock(mutex_);
        pending_.reset();
    }
    Close();
    throw ETimedOutError(message);
}

void TagSocket::RaiseCancel() {
    counter_.Stop();
    QString message = SocketErrorMessage(SocketCode::Canceled);
    if (OnError)
        OnError(this, message);
    // Cancel only shut the connection down (the descriptor may still be in a poll here); it is
    // released on this thread.
    Close();
    throw ECanceledError(message);
}

// limitHit_ holds DeadlineExceeded or TooSlow, as set by CheckLimits.
void TagSocket::RaiseLimit() {
    RaiseTimedOut(SocketErrorMessage(limitHit_));
}

// ---------------------------------------------------------------------------------------------
// Waiting

void TagSocket::Wake() {
    if (wakeFd_ >= 0) {
        // Set before the write, so that ResetFlags drains whatever the write adds even if no poll
        // has seen it yet.
        wakeGiven_ = true;
        const quint64 one = 1;
        [[maybe_unused]] ssize_t n = ::write(wakeFd_, &one, sizeof one);
    }
}

// A hit is kept until BeginRequest clears it. Example: 1000 bytes per second over a 5000 ms window
// that got 4000 bytes: 4000*1000 < 1000*5000, so TooSlow; a window that passes starts a new one.
void TagSocket::CheckLimits() {
    if (limitHit_)
        return;
    if (deadlineMs_ > 0 && MsSince(openedAt_) >= deadlineMs_) {
        limitHit_ = SocketCode::DeadlineExceeded;
        return;
    }
    if (speedWatch_ && lowSpeedBytesPerSecond_ > 0 && lowSpeedWindowMs_ > 0) {
        const qint64 elapsed = MsSince(windowStart_);
        if (elapsed >= lowSpeedWindowMs_) {
            if (windowBytes_ * 1000 < lowSpeedBytesPerSecond_ * elapsed) {
                limitHit_ = SocketCode::TooSlow;
                return;
            }
            windowStart_ = SteadyClock::now();
            windowBytes_ = 0;
        }
    }
}

void TagSocket::CountReceived(qint64 n) {
    // The speed is watched from the first reply byte on: a server that thinks long before it
    // answers is the idle countdown's business, one that answers in drips is this limit's.
    if (!speedWatch_) {
        speedWatch_ = true;
        windowStart_ = SteadyClock::now();
        windowBytes_ = 0;
    }
    windowBytes_ += n;
}

// The wait is cut to whatever ends first, so a check runs when the limit falls due: with 300 ms of
// countdown left, the poll waits 300 ms.
short TagSocket::PollOnce(int fd, short events) {
    qint64 waitMs = 1000;
    const qint64 countdown = counter_.MillisecondsLeft();
    // A negative value means no countdown is running.
    if (countdown >= 0)
        waitMs = std::min(waitMs, countdown);
    if (deadlineMs_ > 0)
        waitMs = std::min(waitMs, std::max<qint64>(0, deadlineMs_ - MsSince(openedAt_)));
    if (speedWatch_ && lowSpeedBytesPerSecond_ > 0 && lowSpeedWindowMs_ > 0)
        waitMs = std::min(waitMs, std::max<qint64>(0, lowSpeedWindowMs_ - MsSince(windowStart_)));

    // poll ignores a negative descriptor, so a failed wake descriptor costs nothing; with no
    // socket only the wake descriptor is polled.
    pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {fd, events, 0}};
    const int count = fd >= 0 ? 2 : 1;
    const int rc = ::poll(fds, nfds_t(count), int(waitMs));
    short revents = 0;
    if (rc > 0) {
        if (fds[0].revents & POLLIN)
            DrainEventFd(wakeFd_);
        if (count == 2)
            revents = fds[1].revents;
    }
    // Both checks only record what has run out; the caller's loop decides to raise.
    counter_.Check();
    CheckLimits();
    return revents;
}

void TagSocket::PumpSocket(short events) {
    // The secure layer may need the other direction first (a write to finish a read).
    if (tlsWait_)
        events = tlsWait_;
    // A socket closed meanwhile gives -1 here, and the wait then only serves the checks.
    const int fd = CurrentFd();
    const short revents = PollOnce(fd, events);
    if (fd < 0 || revents == 0)
        return;
    // POLLNVAL means the descriptor is not open (EBADF); otherwise SO_ERROR gives the socket's
    // pending error, such as a refused connect. A zero code falls through to the readiness flags.
    if (revents & (POLLERR | POLLNVAL)) {
        int err = 0;
        socklen_t len = sizeof err;
        if (revents & POLLNVAL)
            err = EBADF;
        else if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0)
            err = errno;
        const int code = WinsockCodeFromErrno(err);
        if (code != 0) {
            errorCode_ = code;
            errorPending_ = true;
            return;
        }
    }
    if (revents & POLLOUT) {
        // The first writability during a non-blocking connect marks the connect as done.
        if (connecting_) {
            connecting_ = false;
            connected_ = true;
        }
        writable_ = true;
    }
    // A hang-up counts as readable, so that the next read finds the end of the stream.
    if (revents & (POLLIN | POLLHUP))
        readable_ = true;
}

// ---------------------------------------------------------------------------------------------
// Open, resolution

// What a new request starts from, on a new connection or a kept one.
void TagSocket::BeginRequest() {
    if (OnOpen)
        OnOpen(this);
    // The deadline counts from each request, on a kept connection too.
    openedAt_ = SteadyClock::now();
    limitHit_ = 0;
    speedWatch_ = false;
    rx_.clear();
    rxPos_ = 0;
    lastRecvZero_ = false;
    connecting_ = false;
}

void TagSocket::Open() {
    ActiveScope scope(this);
    BeginRequest();
    // Any earlier connection goes without OnClosing or OnClosed.
    CloseQuietly();

    if (server_.isEmpty())
        RaiseSocketError(SocketCode::ServerRequired);
    int startup;
    try {
        startup = winsock_->Startup(257);
    } catch (const EWinsockDLLError& e) {
        QString message = e.Message();
        if (OnError)
            OnError(this, message);
        throw EWinsockDLLError(message);
    }
    if (startup != 0)
        RaiseSocketError(SocketCode::InvalidVersion);
    // Counted so that the destructor balances each Startup with one Cleanup.
    ++startupCount_;

    // "host:8080" resolves "host"; FindPort reads the port.
    const int colon = server_.indexOf(':');
    ResolveHost(colon < 0 ? server_ : server_.left(colon));
    FindPort();

    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        RaiseSocketError(WinsockCodeFromErrno(errno));
    std::lock_guard lock(mutex_);
    fd_ = fd;
}

// A kept connection that is idle must have nothing to read: bytes buffered, or a socket that is
// readable (an end of stream or an unasked-for reply), make it unusable. The zero time-out keeps
// the poll from waiting.
bool TagSocket::KeptConnectionUsable() const {
    const int fd = CurrentFd();
    if (fd < 0 || Buffered() > 0)
        return false;
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) == 0;
}

void TagSocket::ReuseConnection() {
    ActiveScope scope(this);
    BeginRequest();
    // No connect happens, so the flag is set here for the code that waits on it.
    connected_ = true;
    if (OnConnected)
        OnConnected(this);
}

void TagSocket::ResolveHost(const QByteArray& host) {
    // Names longer than the resolver takes are refused rather than cut into another name.
    if (host.size() > kMaxHostName)
        RaiseSocketError(SocketCode::ResolveFailed);
    const in_addr_t direct = host.isEmpty() ? INADDR_NONE : inet_addr(host.constData());
    quint32 known = 0;
    if (direct != INADDR_NONE) {
        remoteAddress_ = direct;
    } else if (resolver_->KnownAddress(host, &known) && known != INADDR_NONE) {
        // Found a moment ago for another connection: no lookup to wait for.
        hostFound_ = true;
        if (OnHostFound)
            OnHostFound(this);
        remoteAddress_ = known;
    } else {
        auto lookup = std::make_shared<Lookup>();
        {
            std::lock_guard lock(mutex_);
            pending_ = lookup;
        }
        // The thread holds the lookup and resolver by shared pointer, so both outlive a socket
        // that stopped waiting.
        std::thread([lookup, resolver = resolver_, host] {
            quint32 address = 0;
            const int code = resolver->ResolveHost(host, &address);
            std::lock_guard lock(lookup->mutex);
            lookup->code = code;
            lookup->address = address;
            lookup->done = true;
            const quint64 one = 1;
            [[maybe_unused]] ssize_t n = ::write(lookup->eventFd, &one, sizeof one);
        }).detach();

        counter_.Start();
        quint32 found = 0;
        // Ends on a result, an expired countdown, a cancel or a limit hit.
        while (!hostFound_ && !counter_.Check() && !canceled_ && !limitHit_) {
            PollOnce(lookup->eventFd, POLLIN);
            std::unique_lock lock(lookup->mutex);
            if (lookup->done) {
                const int code = lookup->code;
                found = lookup->address;
                lock.unlock();
                hostFound_ = true;
                if (OnHostFound)
                    OnHostFound(this);
                errorCode_ = code;
                errorPending_ = code != 0;
            }
        }
        {
            std::lock_guard lock(mutex_);
            pending_.reset();
        }
        counter_.Stop();
        // The lookup's own error is raised before any stop of the wait.
        if (errorPending_)
            RaiseSocketError(errorCode_);
        RaiseIfStopped();
        remoteAddress_ = found;
    }
    char text[INET_ADDRSTRLEN] = {};
    in_addr addr{};
    addr.s_addr = remoteAddress_;
    inet_ntop(AF_INET, &addr, text, sizeof text);
    addressText_ = QByteArray(text);
    // Only a lookup can give the broadcast address, which no connection can go to.
    if (remoteAddress_ == INADDR_NONE)
        RaiseSocketError(SocketCode::ResolveFailed);
}

// Only one to five digits after the colon make a port, from 1 to 65535: "host:80a", "host:99999"
// and "host:0" count as none and fall back to the service, then to the default port.
void TagSocket::FindPort() {
    const int colon = server_.indexOf(':');
    quint32 explicitPort = 0;
    if (colon >= 0) {
        const QByteArray text = server_.mid(colon + 1);
        bool digits = !text.isEmpty() && text.size() <= 5;
        for (char c : text)
            digits = digits && c >= '0' && c <= '9';
        // Text that is not a port number counts as no port.
        if (digits)
            explicitPort = text.toUInt();
        if (explicitPort > 65535)
            explicitPort = 0;
    }
    if (explicitPort != 0) {
        port_ = quint16(explicitPort);
        return;
    }
    if (service_.isEmpty())
        RaiseSocketError(SocketCode::ServiceRequired);
    if (canceled_)
        RaiseCancel();
    quint16 port = 0;
    const bool known = resolver_->ResolveService(service_, &port);
    serviceFound_ = true;
    if (OnServiceFound)
        OnServiceFound(this);
    port_ = known ? port : defaultPort_;
}

// ---------------------------------------------------------------------------------------------
// Close, cancel

void TagSocket::CloseQuietly() {
    // Under the mutex, so Cancel never shuts down a descriptor that is being closed; the TLS
    // session goes before the descriptor it uses.
    std::lock_guard lock(mutex_);
    tlsSession_.reset();
    tlsWait_ = 0;
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

// The first check keeps the events to open connections. OnClosing runs outside the lock, so a
// handler can call HasSocket or Close without deadlocking on the non-recursive mutex; the second
// check covers a close made in between.
void TagSocket::Close() {
    {
        std::lock_guard lock(mutex_);
        if (fd_ < 0)
            return;
    }
    if (OnClosing)
        OnClosing(this);
    bool closed = false;
    {
        std::lock_guard lock(mutex_);
        tlsSession_.reset();
        tlsWait_ = 0;
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
            closed = true;
        }
    }
    if (closed && OnClosed)
        OnClosed(this);
}

// May run on another thread; with no transfer active (active_ is 0) nothing polls the descriptor,
// so it is closed at once.
void TagSocket::Cancel() {
    canceled_ = true;
    if (OnCancel)
        OnCancel(this);
    {
        std::lock_guard lock(mutex_);
        pending_.reset();
        // Shutting down (not closing) keeps the descriptor valid for a poll on the transfer
        // thread; that thread releases it when it raises cancel.
        if (fd_ >= 0)
            ::shutdown(fd_, SHUT_RDWR);
    }
    Wake();
    if (active_ == 0)
        Close();
}
