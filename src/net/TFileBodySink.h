#pragma once

#include "net/TBodySink.h"
#include "platform/UnnamedFile.h"

#include <QByteArray>
#include <QFile>

#include <memory>
#include <optional>

// A body streamed into a file. Either a named file, created or emptied by Reset, or an unnamed
// file in a folder that CommitTo names once the transfer is complete: a transfer broken off by a
// kill then leaves nothing behind.
class TFileBodySink final : public TBodySink {
public:
    explicit TFileBodySink(QString fileName) : file_(std::move(fileName)) {}
    // A sink whose file has no name until CommitTo; `folder` is the folder it will be named in.
    static std::unique_ptr<TFileBodySink> Unnamed(QString folder);

    bool Reset() override;
    bool LoadResume(const QString& resumeFile, qint64 offset) override;
    bool Write(const char* data, qint64 size) override;
    bool Seek(qint64 position) override;
    qint64 Position() const override;
    qint64 Size() const override;

    // The named file; empty for an unnamed one.
    QString FileName() const { return file_.fileName(); }
    // Flushes what was written; false when the last writes could not be stored. A named file is
    // closed, an unnamed one stays open to be named.
    bool Finish();
    // The content written so far, or nothing when it cannot be read; only while the file is open
    // (an unnamed file stays open until CommitTo).
    std::optional<QByteArray> ReadAll();
    // Replaces the whole content, while the file is open.
    bool Replace(const QByteArray& content);
    // Puts the file in place as `path` (renaming a named file), replacing what was there, and
    // closes it. False leaves `path` as it was. `staging` is the name an unnamed file passes
    // through when it replaces a file (see UnnamedFile::CommitTo).
    bool CommitTo(const QString& path, const QString& staging = QString());

private:
    bool OpenActive();
    bool IsOpen() const;
    bool WriteActive(const char* data, qint64 size);

    QFile file_;
    QString folder_;
    std::unique_ptr<UnnamedFile> unnamed_;
    bool untouched_ = false; // the unnamed file was just made: empty, nothing written yet
};
