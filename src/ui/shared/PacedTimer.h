#pragma once

#include <QElapsedTimer>
#include <QTimer>

#include <chrono>

// A single-shot timer that keeps a pace, for views that redraw on a stream of changes: the first
// start after a quiet spell fires on the next turn of the event loop, later ones no sooner than
// the interval after the last firing. Whoever acts on its timeout (or acts early of its own
// accord) calls Fired, which stops the timer and starts the interval anew.
class PacedTimer : public QTimer {
public:
    explicit PacedTimer(std::chrono::milliseconds interval, QObject* parent = nullptr);

    // Starts the timer unless it is already started.
    void StartPaced();
    void Fired();

private:
    std::chrono::milliseconds interval_;
    QElapsedTimer sinceFired_;
};
