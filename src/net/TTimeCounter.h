#pragma once

#include <QtGlobal>
#include <atomic>
#include <chrono>

// The idle countdown of a socket wait. Start arms it for `TimeOut`; it has expired once that much
// time passed without a restart (every step of progress restarts it). Expired stays set through
// Start and Stop until ClearExpired. The waits ask Check() instead of a once-a-second tick, and
// MillisecondsLeft() tells them how long they may block in poll().
class TTimeCounter {
public:
    using Clock = std::chrono::steady_clock;

    int TimeOut() const { return int((timeOutMs_ + 999) / 1000); }
    void SetTimeOut(int seconds) { timeOutMs_ = qint64(seconds) * 1000; }
    qint64 TimeOutMs() const { return timeOutMs_; }
    void SetTimeOutMs(qint64 ms) { timeOutMs_ = ms; }

    void Start();
    void Stop() { running_ = false; }
    bool Running() const { return running_; }

    // Sets Expired when the countdown runs and has reached zero; returns Expired.
    bool Check();
    bool Expired() const { return expired_; }
    void ClearExpired() { expired_ = false; }
    // Whole seconds left, 0 or less once it has run out.
    int Remaining() const;
    // Time until expiry for a running countdown, -1 when it does not run.
    qint64 MillisecondsLeft() const;

private:
    qint64 timeOutMs_ = 60000;
    Clock::time_point started_{};
    bool running_ = false;
    std::atomic<bool> expired_{false};
};
