/*
 * Paces a single-shot timer by measuring the time since the last Fired call.
 */
#include "ui/shared/PacedTimer.h"

#include <algorithm>

PacedTimer::PacedTimer(std::chrono::milliseconds interval, QObject* parent)
    : QTimer(parent), interval_(interval) {
    setSingleShot(true);
}

void PacedTimer::StartPaced() {
    if (isActive())
        return;
    const qint64 pace = interval_.count();
    // Before the first Fired call, since equals the interval, so the start delay is 0. With a 250
    // ms interval and a firing 100 ms ago, the timer starts at 150 ms; after 400 ms, the delay is
    // clamped to 0.
    const qint64 since = sinceFired_.isValid() ? sinceFired_.elapsed() : pace;
    start(int(std::max<qint64>(0, pace - since)));
}

void PacedTimer::Fired() {
    // Stopping here also cancels a pending timeout when the caller acted early.
    stop();
    sinceFired_.start();
}
