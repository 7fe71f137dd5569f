#pragma once

#include "net/TTimeCounter.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

class TagWinsock;
class THostResolver;
class TBodySink;
class TTlsContext;
class TTlsSession;

// One outgoing TCP connection: resolve, connect, send a prepared request, read reply lines and a
// body, close. Every step is a non-blocking call followed by a wait in poll() on the calling
// thread; a wait ends when its flags say so, when the idle countdown (TimeOut, restarted by every
// step of progress) runs out, when Cancel is called from any thread, or when the transfer passes
// its overall deadline or stays below the minimum speed. Errors are announced through OnError
// and then raised (ESocketError, ETimedOutError, ECanceledError, see SocketErrors.h).
class TagSocket {
public:
    using TNotifyEvent = std::function<void(TagSocket* sender)>;
    using TmsProgressEvent = std::function<void(TagSocket* sender, int Perc, qint64 Transferred)>;
    using TmsErrorEvent = std::function<void(TagSocket* sender, QString& Msg)>;

    // Blocks of a request, the largest receive, the longest reply line kept, the longest host name.
    static constexpr int kSendBlock = 2047;
    static constexpr int kReceiveBlock = 8192;
    static constexpr int kMaxLine = 1024;
    static constexpr int kMaxHostName = 127;

    // `winsock` is the process's socket-library binding (the socket uses one of its own when none
    // is given); `resolver` does the name lookups (the system's when none is given).
    explicit TagSocket(TagWinsock* winsock = nullptr, std::shared_ptr<THostResolver> resolver = {});
    TagSocket(const TagSocket&) = delete;
    TagSocket& operator=(const TagSocket&) = delete;
    virtual ~TagSocket();

    const QByteArray& Server() const { return server_; }
    void SetServer(const QByteArray& server) { server_ = server; }
    quint16 DefaultPort() const { return defaultPort_; }
    void SetDefaultPort(quint16 port) { defaultPort_ = port; }
    const QByteArray& Service() const { return service_; }
    void SetService(const QByteArray& service) { service_ = service; }

    int TimeOut() const { return counter_.TimeOut(); }
    void SetTimeOut(int seconds) { counter_.SetTimeOut(seconds); }
    void SetTimeOutMs(qint64 ms) { counter_.SetTimeOutMs(ms); }
    bool WinsockLoaded() const;
    void SetWinsockLoaded(bool loaded);

    // The longest a whole request may take from Open on (0: no limit; default 12 hours).
    qint64 TransferDeadlineMs() const { return deadlineMs_; }
    void SetTransferDeadlineMs(qint64 ms) { deadlineMs_ = ms; }
    // Once the reply has begun, a transfer that receives fewer than `bytesPerSecond` on average
    // over a window of `windowMs` fails with "Transfer too slow" (0 bytes: no limit; default 100
    // bytes a second over two minutes).
    void SetLowSpeedLimit(qint64 bytesPerSecond, qint64 windowMs) {
        lowSpeedBytesPerSecond_ = bytesPerSecond;
        lowSpeedWindowMs_ = windowMs;
    }

    TNotifyEvent OnOpen, OnHostFound, OnServiceFound, OnConnected, OnClosing, OnClosed, OnCancel;
    TmsProgressEvent OnProgress;
    TmsErrorEvent OnError;

    virtual void ResetFlags();
    virtual int ReplyCode(const QByteArray& line) const;
    virtual void Open();
    virtual void Close();
    // Stops whatever is in progress; callable from any thread.
    virtual void Cancel();
    void Connect();
    // The authorities StartTls checks servers against (none: the system's, made at first use).
    void SetTlsContext(std::shared_ptr<TTlsContext> context) { tlsContext_ = std::move(context); }
    // Makes the connected socket secure: the handshake, with the server's certificate checked
    // against the authorities and `host`. From here until Close every byte goes through the
    // secure layer. A failed check raises ESocketError with the check's code (see SocketErrors.h).
    void StartTls(const QByteArray& host);
    bool Secure() const { return tlsSession_ != nullptr; }
    void SendStream(const QByteArray& stream);
    // The next reply line without its line end, and its ReplyCode; an empty line and -1 when the
    // reply ended before a line feed.
    int ReadLine(QByteArray& line);
    // Receives the body into `stream` at its position: `expectedLength` bytes, or up to the close
    // of the connection when it is -1. A connection closed before `expectedLength` bytes raises
    // EIncompleteError; the bytes that came are in the stream.
    void ReadBody(TBodySink& stream, qint64 expectedLength);

    bool Canceled() const { return canceled_; }
    bool Expired() const { return counter_.Expired(); }
    bool HostFound() const { return hostFound_; }
    bool ServiceFound() const { return serviceFound_; }
    bool Connected() const { return connected_; }
    bool Readable() const { return readable_; }
    bool Writable() const { return writable_; }
    bool PeerClosed() const { return peerClosed_; }
    bool ErrorPending() const { return errorPending_; }
    int ErrorCode() const { return errorCode_; }
    const QByteArray& AddressText() const { return addressText_; }
    quint32 RemoteAddress() const { return remoteAddress_; }
    quint16 Port() const { return port_; }
    int StartupCount() const { return startupCount_; }
    bool HasSocket() const;

protected:
    // The bytes ReadLine may still consume before it fails with the socket error `code` (-1: no
    // limit). Guards against a reply whose header or chunk-size line never ends.
    void SetLineBudget(qint64 bytes, int code) {
        lineBudget_ = bytes;
        lineBudgetCode_ = code;
    }
    // Progress of a body read in several parts: Transferred counts from `base`, and the percentage
    // is -1 when the parts do not know the whole length.
    void SetProgressBase(qint64 base, bool lengthKnown) {
        progressBase_ = base;
        progressLengthKnown_ = lengthKnown;
    }
    // A connection kept open after a reply: whether it can carry the next request. It cannot
    // when it is gone, when the server has closed it while it was idle (it is then readable at
    // its end), or when bytes nobody asked for wait on it.
    bool KeptConnectionUsable() const;
    // Starts a request on the kept connection as Open and Connect start one on a new connection:
    // the same events, a new overall deadline and speed watch, and nothing left of the last reply.
    void ReuseConnection();
    // The error steps: announce through OnError, then raise. A socket error of code 0 does nothing.
    void RaiseSocketError(int code);
    [[noreturn]] void RaiseTimeOut();
    [[noreturn]] void RaiseCancel();
    [[noreturn]] void RaiseLimit();
    // The ending shared by the idle time-out and the limits: announce, drop the reply, close.
    [[noreturn]] void RaiseTimedOut(QString message);
    // Whether a request is in progress on the transfer thread (Cancel then leaves the closing to it).
    class ActiveScope {
    public:
        explicit ActiveScope(TagSocket* s) : s_(s) { ++s_->active_; }
        ~ActiveScope() { --s_->active_; }

    private:
        TagSocket* s_;
    };

private:
    void BeginRequest();
    struct Lookup;

    void ResolveHost(const QByteArray& host);
    void FindPort();
    void CloseQuietly();
    void Wake();
    // One poll of `fd` (when valid) and the wake-up descriptor, bounded by the nearest limit; then
    // the countdown and the limits are checked. Returns the descriptor's events.
    short PollOnce(int fd, short events);
    // PollOnce on the socket, turning its events into the notification flags.
    void PumpSocket(short events);
    // Waits until bytes can be read, with the checks of every wait in their order: cancel,
    // time-out, socket error, limits.
    void WaitReadable();
    // What ended a wait, raised in the order every wait checks it: cancel, time-out, socket
    // error, limits. Nothing when the wait ended because the socket was ready.
    void RaiseWaitOutcome();
    // After a step's own outcome: raises for the time-out, a cancel or a limit, in that order.
    void RaiseIfStopped();
    void CheckLimits();
    void CountReceived(qint64 n);
    // Receives into the line buffer: bytes received, 0 at the end of the stream, -1 when nothing
    // is there yet, -2 when canceled. Raises on a socket error.
    int Fill();
    // One receive into `buffer`: bytes received, 0 when the peer has closed, -1 when nothing is
    // there yet, -2 when cancelled; a socket error is raised.
    qint64 Receive(char* buffer, qint64 max);
    // The descriptor as it is now (Cancel may close it from another thread).
    int CurrentFd() const;
    qint64 Buffered() const { return rx_.size() - rxPos_; }
    // One write of the secure layer or the socket: bytes sent, -1 when it cannot go on yet.
    qint64 SendSome(const char* data, qint64 size);
    int RoundPercent(double value) const;

    std::unique_ptr<TagWinsock> ownWinsock_;
    TagWinsock* winsock_;
    std::shared_ptr<THostResolver> resolver_;

    QByteArray server_;
    quint16 defaultPort_ = 0;
    QByteArray service_;

    mutable std::mutex mutex_; // guards fd_ changes and the pending lookup against Cancel
    int fd_ = -1;
    int wakeFd_ = -1;
    std::atomic<bool> wakeGiven_{false}; // set with each wake, before the descriptor is written
    std::shared_ptr<Lookup> pending_;
    std::shared_ptr<TTlsContext> tlsContext_;
    std::unique_ptr<TTlsSession> tlsSession_; // from StartTls until the socket is closed
    short tlsWait_ = 0;                       // what the secure layer waits for, when it does
    TTimeCounter counter_;
    quint32 remoteAddress_ = 0;
    QByteArray addressText_;
    quint16 port_ = 0;
    int startupCount_ = 0;
    std::atomic<int> active_{0};

    std::atomic<bool> canceled_{false};
    std::atomic<bool> hostFound_{false};
    std::atomic<bool> serviceFound_{false};
    std::atomic<bool> connected_{false};
    std::atomic<bool> readable_{false};
    std::atomic<bool> writable_{false};
    std::atomic<bool> peerClosed_{false};
    std::atomic<bool> errorPending_{false};
    std::atomic<int> errorCode_{0};
    bool connecting_ = false;
    bool lastRecvZero_ = false;

    // Reply bytes received but not yet taken by ReadLine; ReadBody takes them first.
    QByteArray rx_;
    qint64 rxPos_ = 0;
    qint64 lineBudget_ = -1;
    int lineBudgetCode_ = 0;
    qint64 progressBase_ = 0;
    bool progressLengthKnown_ = true;

    using SteadyClock = std::chrono::steady_clock;
    qint64 deadlineMs_ = 12LL * 3600 * 1000;
    qint64 lowSpeedBytesPerSecond_ = 100;
    qint64 lowSpeedWindowMs_ = 120000;
    SteadyClock::time_point openedAt_{};
    bool speedWatch_ = false;
    SteadyClock::time_point windowStart_{};
    qint64 windowBytes_ = 0;
    int limitHit_ = 0; // DeadlineExceeded or TooSlow once a limit is passed
};
