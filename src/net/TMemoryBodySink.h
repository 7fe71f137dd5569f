#pragma once

#include "net/TBodySink.h"

#include <QByteArray>

// A body held in memory: for small replies and for tests.
class TMemoryBodySink final : public TBodySink {
public:
    bool Reset() override;
    bool LoadResume(const QString& resumeFile, qint64 offset) override;
    bool Write(const char* data, qint64 size) override;
    bool Seek(qint64 position) override;
    qint64 Position() const override { return position_; }
    qint64 Size() const override { return data_.size(); }

    const QByteArray& Data() const { return data_; }

private:
    QByteArray data_;
    qint64 position_ = 0;
};
