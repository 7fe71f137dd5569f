#pragma once

#include <QDateTime>

// The source of "now". Everything that depends on the time of day takes a Clock so that tests
// can fix the moment.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
};

class SystemClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

// A clock that stands still until it is set or advanced.
class FixedClock final : public Clock {
public:
    explicit FixedClock(QDateTime moment) : moment_(std::move(moment)) {}
    QDateTime now() const override { return moment_; }
    void set(const QDateTime& moment) { moment_ = moment; }
    void advanceSecs(qint64 secs) { moment_ = moment_.addSecs(secs); }

private:
    QDateTime moment_;
};
