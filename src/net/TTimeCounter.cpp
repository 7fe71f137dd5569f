/*
 * Measures the countdown on the steady clock from the last Start, so changes to the wall clock do
 * not shorten or stretch a wait.
 */
#include "net/TTimeCounter.h"

#include <algorithm>

void TTimeCounter::Start() {
    started_ = Clock::now();
    running_ = true;
}

bool TTimeCounter::Check() {
    if (running_ && MillisecondsLeft() <= 0)
        expired_ = true;
    return expired_;
}

int TTimeCounter::Remaining() const {
    if (!running_)
        return int(timeOutMs_ / 1000);
    const qint64 left = MillisecondsLeft();
    // Rounds up: 1,500 ms left reads as 2 seconds, so 0 appears only at expiry.
    return left <= 0 ? 0 : int((left + 999) / 1000);
}

qint64 TTimeCounter::MillisecondsLeft() const {
    if (!running_)
        return -1;
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started_).count();
    // Clamped at 0: a 60,000 ms timeout after 61,000 ms have elapsed gives 0, not -1,000.
    return std::max<qint64>(0, timeOutMs_ - elapsed);
}
