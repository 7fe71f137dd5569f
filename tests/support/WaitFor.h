#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>

// Serves this thread's events until `done` holds; false when `ms` milliseconds pass first.
template <typename Cond> bool WaitFor(Cond done, int ms = 10000) {
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}
