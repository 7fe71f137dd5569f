#pragma once

#include "net/TBodySink.h"

#include <QFile>

// A body streamed into a file (typically a temporary file that the owner renames into place once
// the transfer is complete). The file is created or emptied by Reset.
class TFileBodySink final : public TBodySink {
public:
    explicit TFileBodySink(QString fileName) : file_(std::move(fileName)) {}

    bool Reset() override;
    bool LoadResume(const QString& resumeFile, qint64 offset) override;
    bool Write(const char* data, qint64 size) override;
    bool Seek(qint64 position) override;
    qint64 Position() const override { return file_.isOpen() ? file_.pos() : 0; }
    qint64 Size() const override { return file_.isOpen() ? file_.size() : 0; }

    QString FileName() const { return file_.fileName(); }
    // Flushes and closes the file; false when the last writes could not be stored.
    bool Finish();

private:
    QFile file_;
};
