/*
 * Opens and secures a connection, sends a request in blocks and reads reply lines and a body.
 * Connect, StartTls, SendStream, ReadLine and ReadBody each hold an ActiveScope for their whole
 * run, and each restarts counter_ on every step of progress and stops it before raising. ReadLine
 * and ReadBody share rx_ and rxPos_, so bytes received past a line are handed to the body read
 * first. Each step ends through RaiseWaitOutcome or RaiseIfStopped, so a wait that ended early
 * always becomes an exception.
 */
#include "net/TagSocket.h"

#include "net/SocketErrors.h"
#include "net/TBodySink.h"
#include "net/TTlsContext.h"
#include "net/TTlsSession.h"

#include <algorithm>
#include <cerrno>
#include <cfenv>
#include <cmath>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

// Connecting, sending and receiving: each step is a non-blocking call, and while it cannot go
// on the step waits in poll() (PumpSocket) until its flags, the countdown, a limit or Cancel end it.

void TagSocket::Connect() {
    ActiveScope scope(this);
    if (canceled_)
        RaiseCancel();
    const int fd = CurrentFd();
    if (fd < 0)
        RaiseSocketError(SocketCode::NotConnected);
    counter_.Start();
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port_);
    address.sin_addr.s_addr = remoteAddress_;
    // connecting_ stays set for the whole wait below; the only direct success path sets connected_
    // at once, and an in-progress connect leaves it to the pump.
    connecting_ = true;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        connecting_ = false;
        connected_ = true;
    } else if (errno != EINPROGRESS && errno != EAGAIN && errno != EINTR) {
        connecting_ = false;
        RaiseSocketError(WinsockCodeFromErrno(errno));
    }
    while (!connected_ && !canceled_ && !counter_.Check() && !errorPending_ && !limitHit_)
        PumpSocket(POLLOUT);
    connecting_ = false;
    counter_.Stop();
    RaiseWaitOutcome();
    if (OnConnected)
        OnConnected(this);
}

void TagSocket::StartTls(const QByteArray& host) {
    ActiveScope scope(this);
    if (canceled_)
        RaiseCancel();
    const int fd = CurrentFd();
    if (fd < 0)
        RaiseSocketError(SocketCode::NotConnected);
    if (!tlsContext_)
        tlsContext_ = TTlsContext::FromEnvironment();
    {
        std::lock_guard lock(mutex_);
        // The session is made under the lock that guards fd_, so it does not change while another
        // thread holds that lock.
        tlsSession_ = std::make_unique<TTlsSession>(tlsContext_->Context(), fd, host);
    }
    tlsWait_ = 0;
    // The countdown starts once and is not restarted between handshake rounds, so the whole
    // handshake must finish within one TimeOut.
    counter_.Start();
    int failure = 0;
    for (;;) {
        const TTlsSession::Step step = tlsSession_->Handshake();
        if (step == TTlsSession::Done)
            break;
        if (step != TTlsSession::WantRead && step != TTlsSession::WantWrite) {
            // A Failed step carries the session's own check code; any other step that is neither
            // Done nor a wait becomes SecureFailed.
            failure = step == TTlsSession::Failed ? tlsSession_->FailureCode() : SocketCode::SecureFailed;
            break;
        }
        tlsWait_ = step == TTlsSession::WantRead ? POLLIN : POLLOUT;
        if (canceled_ || counter_.Check() || errorPending_ || limitHit_)
            break;
        PumpSocket(tlsWait_);
    }
    tlsWait_ = 0;
    counter_.Stop();
    RaiseWaitOutcome();
    // After a Done handshake failure is 0, and RaiseSocketError(0) does nothing, so the function
    // returns normally.
    RaiseSocketError(failure);
}

// Rounds to nearest with halves to the even neighbour, e.g. 2.5 gives 2 and 3.5 gives 4; the
// caller's rounding mode is restored afterwards.
int TagSocket::RoundPercent(double value) const {
    // Halves go to the even neighbour.
    const int saved = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double r = std::nearbyint(value);
    std::fesetround(saved);
    return int(r);
}

void TagSocket::SendStream(const QByteArray& stream) {
    ActiveScope scope(this);
    const qint64 size = stream.size();
    qint64 position = 0;
    for (;;) {
        const qint64 blockStart = position;
        // Blocks are kSendBlock bytes; for 5000 bytes they are 2047, 2047 and 906, and the short
        // last block ends the loop.
        const qint64 block = std::min<qint64>(kSendBlock, size - position);
        position += block;
        // The countdown restarts for each block and after each partial write, so only a stall, not
        // a long send, times out.
        counter_.Start();
        qint64 sent = 0;
        while (sent < block && !counter_.Check() && !canceled_ && !limitHit_) {
            const qint64 n = SendSome(stream.constData() + blockStart + sent, block - sent);
            if (n > 0) {
                sent += n;
                counter_.Start();
                continue;
            }
            PumpSocket(POLLOUT);
        }
        counter_.Stop();
        if (OnProgress)
            OnProgress(this, size > 0 ? RoundPercent(double(position) * 100.0 / double(size)) : 0, position);
        if (block < kSendBlock || counter_.Expired() || canceled_ || limitHit_)
            break;
    }
    RaiseIfStopped();
    if (OnProgress)
        OnProgress(this, 0, 0);
}

qint64 TagSocket::SendSome(const char* data, qint64 size) {
    if (tlsSession_) {
        qint64 sent = 0;
        const TTlsSession::Step step = tlsSession_->Write(data, size, &sent);
        tlsWait_ = 0;
        if (step == TTlsSession::Done)
            return sent;
        if (step == TTlsSession::WantRead || step == TTlsSession::WantWrite) {
            // tlsWait_ records which direction the secure layer needs before it can go on.
            tlsWait_ = step == TTlsSession::WantRead ? POLLIN : POLLOUT;
            return -1;
        }
        if (!canceled_)
            RaiseSocketError(step == TTlsSession::Failed ? tlsSession_->FailureCode() : SocketCode::ConnectionReset);
        return -1;
    }
    // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error instead of a signal.
    const ssize_t n = ::send(CurrentFd(), data, size_t(size), MSG_NOSIGNAL);
    if (n > 0)
        return n;
    const int err = n < 0 ? errno : 0;
    if (err != EAGAIN && err != EWOULDBLOCK && err != EINTR && !canceled_)
        RaiseSocketError(WinsockCodeFromErrno(err ? err : EPIPE));
    return -1;
}

// ---------------------------------------------------------------------------------------------
// Receive

int TagSocket::Fill() {
    if (canceled_)
        return -2;
    // Once every buffered byte is taken the buffer is emptied, so rx_ does not grow across a long
    // reply.
    if (rxPos_ > 0 && rxPos_ == rx_.size()) {
        rx_.clear();
        rxPos_ = 0;
    }
    char buffer[kReceiveBlock];
    const qint64 n = Receive(buffer, sizeof buffer);
    if (n > 0)
        rx_.append(buffer, n);
    // n is at most kReceiveBlock, so it fits in an int.
    return int(n);
}

qint64 TagSocket::Receive(char* buffer, qint64 max) {
    if (canceled_)
        return -2;
    if (tlsSession_) {
        qint64 got = 0;
        const TTlsSession::Step step = tlsSession_->Read(buffer, max, &got);
        tlsWait_ = 0;
        switch (step) {
        case TTlsSession::Done:
            // lastRecvZero_ tells whether the latest receive, not an earlier one, saw the end of
            // the stream.
            lastRecvZero_ = false;
            CountReceived(got);
            return got;
        case TTlsSession::WantRead:
        case TTlsSession::WantWrite:
            tlsWait_ = step == TTlsSession::WantRead ? POLLIN : POLLOUT;
            return -1;
        case TTlsSession::Closed:
            // After a cancel, an end or failure of the connection is reported as -2, not raised;
            // Cancel may have closed the descriptor from another thread.
            if (canceled_)
                return -2;
            peerClosed_ = true;
            lastRecvZero_ = true;
            return 0;
        case TTlsSession::Failed:
            if (canceled_)
                return -2;
            // The return after the raise only satisfies the compiler when RaiseSocketError gets a
            // code of 0.
            RaiseSocketError(tlsSession_->FailureCode());
            return -2;
        }
    }
    const ssize_t n = ::recv(CurrentFd(), buffer, size_t(max), 0);
    if (n > 0) {
        lastRecvZero_ = false;
        CountReceived(n);
        return n;
    }
    if (n == 0) {
        if (canceled_)
            return -2;
        peerClosed_ = true;
        lastRecvZero_ = true;
        return 0;
    }
    const int err = errno;
    if (err == EAGAIN || err == EWOULDBLOCK || err == EINTR)
        return -1;
    if (canceled_)
        return -2;
    RaiseSocketError(WinsockCodeFromErrno(err));
    return -2;
}

int TagSocket::CurrentFd() const {
    std::lock_guard lock(mutex_);
    return fd_;
}

void TagSocket::RaiseWaitOutcome() {
    if (canceled_)
        RaiseCancel();
    if (counter_.Expired())
        RaiseTimeOut();
    if (errorPending_)
        RaiseSocketError(errorCode_);
    if (limitHit_)
        RaiseLimit();
}

void TagSocket::RaiseIfStopped() {
    if (counter_.Expired())
        RaiseTimeOut();
    if (canceled_)
        RaiseCancel();
    if (limitHit_)
        RaiseLimit();
}

void TagSocket::WaitReadable() {
    counter_.Start();
    for (;;) {
        // The secure layer may hold bytes already that the socket no longer shows.
        if (Buffered() > 0 || (tlsSession_ && tlsSession_->Pending()))
            readable_ = true;
        if (readable_ || canceled_ || counter_.Check() || errorPending_ || limitHit_)
            break;
        PumpSocket(POLLIN);
    }
    counter_.Stop();
    RaiseWaitOutcome();
}

int TagSocket::ReadLine(QByteArray& line) {
    ActiveScope scope(this);
    line.clear();
    if (!HasSocket())
        RaiseSocketError(SocketCode::NotConnected);
    WaitReadable();

    counter_.Start();
    // Cleared so that the next wait polls the socket again instead of trusting this one.
    readable_ = false;
    bool gotLineFeed = false;
    for (;;) {
        if (rxPos_ < rx_.size()) {
            // What is buffered is taken up to the line feed in one piece, as far as the budget
            // allows; the byte past the budget is the one that raises.
            const char* begin = rx_.constData() + rxPos_;
            const qsizetype buffered = rx_.size() - rxPos_;
            // With a budget of 10 and 20 bytes buffered without a line feed in the first 10, all
            // 10 are taken, the budget reaches 0, and the byte past it is consumed before
            // lineBudgetCode_ is raised.
            const qsizetype allowed = lineBudget_ >= 0 ? std::min<qsizetype>(buffered, lineBudget_) : buffered;
            const char* feed = static_cast<const char*>(std::memchr(begin, '\n', size_t(allowed)));
            const qsizetype text = feed ? feed - begin : allowed;
            const qsizetype taken = feed ? text + 1 : allowed;
            rxPos_ += taken;
            if (lineBudget_ >= 0)
                lineBudget_ -= taken;
            // The rest of an overlong line is dropped so that the next line starts in step.
            line.append(begin, std::min<qsizetype>(text, std::max<qsizetype>(kMaxLine - line.size(), 0)));
            if (feed) {
                gotLineFeed = true;
            } else if (allowed < buffered) {
                ++rxPos_;
                --lineBudget_;
                RaiseSocketError(lineBudgetCode_);
            }
        }
        if (gotLineFeed || canceled_ || counter_.Check() || limitHit_)
            break;
        // Ends the read only when the last receive itself saw the end, so buffered bytes are still
        // taken first.
        if (peerClosed_ && lastRecvZero_)
            break;
        const int n = Fill();
        if (n > 0)
            counter_.Start();
        else if (n == -1)
            PumpSocket(POLLIN);
        else if (n == -2)
            break;
    }
    counter_.Stop();
    int result = -1;
    if (gotLineFeed) {
        // Text after a NUL byte is dropped.
        const int zero = line.indexOf('\0');
        if (zero >= 0)
            line.truncate(zero);
        // The feed itself is never appended, so this mostly strips a trailing carriage return.
        while (!line.isEmpty() && (line.endsWith('\n') || line.endsWith('\r')))
            line.chop(1);
        result = ReplyCode(line);
    } else {
        line.clear();
    }
    RaiseIfStopped();
    return result;
}

void TagSocket::ReadBody(TBodySink& stream, qint64 expectedLength) {
    ActiveScope scope(this);
    if (OnProgress)
        OnProgress(this, 0, progressBase_);
    if (!HasSocket())
        RaiseSocketError(SocketCode::NotConnected);
    // A body of length 0 needs no wait: received == expectedLength holds at once, so the read
    // completes and OnClosed fires.
    if (expectedLength != 0) {
        WaitReadable();
        readable_ = false;
    }

    qint64 received = 0;
    bool complete = false;
    char buffer[kReceiveBlock];
    counter_.Start();
    for (;;) {
        // Each receive is capped by what is still expected; for 10000 bytes the reads ask for
        // 8192, then 1808.
        const qint64 want = expectedLength >= 0 ? std::min<qint64>(expectedLength - received, kReceiveBlock)
                                                : qint64(kReceiveBlock);
        qint64 n = -1;
        if (want > 0) {
            // Bytes buffered by ReadLine are given to the sink before the socket is read again.
            if (Buffered() > 0) {
                n = std::min(want, Buffered());
                std::copy(rx_.constData() + rxPos_, rx_.constData() + rxPos_ + n, buffer);
                rxPos_ += n;
            } else {
                n = Receive(buffer, want);
            }
            if (n > 0) {
                received += n;
                if (!stream.Write(buffer, n))
                    RaiseSocketError(SocketCode::SinkFailed);
                counter_.Start();
                if (OnProgress) {
                    const bool known = expectedLength > 0 && progressLengthKnown_;
                    const int perc =
                        known ? RoundPercent(double(stream.Position()) * 100.0 / double(expectedLength)) : -1;
                    OnProgress(this, perc, progressBase_ + received);
                }
            }
        }
        // Without a declared length, only the peer's close with nothing left buffered completes
        // the body.
        complete = (peerClosed_ && lastRecvZero_ && Buffered() == 0) || received == expectedLength;
        if (complete || canceled_ || counter_.Check() || limitHit_)
            break;
        if (n == -1)
            PumpSocket(POLLIN);
    }
    counter_.Stop();
    if (complete) {
        // The connection closed before the declared length: what came is kept, but the caller
        // must not take it for the whole body.
        if (expectedLength >= 0 && received < expectedLength)
            RaiseSocketError(SocketCode::BodyCutShort);
        if (OnClosed)
            OnClosed(this);
        return;
    }
    if (canceled_)
        RaiseCancel();
    if (counter_.Expired())
        RaiseTimeOut();
    // Reached only when the loop ended without completion, cancel or time-out, which leaves a
    // passed limit.
    RaiseLimit();
}
