#pragma once

#include "net/TBodySink.h"
#include "net/TMemoryBodySink.h"
#include "platform/UnnamedFile.h"

#include <QByteArray>
#include <QFile>

#include <memory>
#include <optional>

class CreatedFolders;

// A body streamed into a file. Either a named file, created or emptied by Reset, or an unnamed
// file in a folder that CommitTo names once the transfer is complete: a transfer broken off by a
// kill then leaves nothing behind.
//
// Most bodies are small and arrive whole in one read: an unnamed sink keeps a body in memory
// until it grows past kMemoryLimit, and CommitTo then writes it under a name that nothing holds
// yet in one go, which costs the file system about half of making an unnamed file and naming it.
// A kill in the middle of that write can leave a short file under the name, but the item is not
// recorded as saved until CommitTo has returned, so a later run fetches it again and replaces it.
class TFileBodySink final : public TBodySink {
public:
    explicit TFileBodySink(QString fileName) : file_(std::move(fileName)) {}
    // A sink whose file has no name until CommitTo; `folder` is the folder it will be named in,
    // made (through `made` when given) if it is missing.
    static std::unique_ptr<TFileBodySink> Unnamed(QString folder, CreatedFolders* made = nullptr);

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
    // CommitTo failed before any name was in question: a body kept in memory could not be stored
    // at all (its folder cannot be made, the disk is full), as a write while it arrived would
    // have failed had it gone to a file.
    bool StoreFailed() const { return storeFailed_; }

    // The largest body an unnamed sink keeps in memory.
    static constexpr qint64 kMemoryLimit = 16 * 1024;

private:
    bool OpenActive();
    bool IsOpen() const;
    bool WriteActive(const char* data, qint64 size);
    // An unnamed sink whose body is still in memory (no file made yet).
    bool InMemory() const { return unnamed_ && !unnamed_->IsOpen(); }
    // Moves the body kept in memory into the unnamed file.
    bool Spill();
    // Writes the body kept in memory as the new file `path`; false when `path` exists (`taken`
    // set) or the file cannot be written (nothing is left under the name then).
    bool CreateNamed(const QString& path, bool& taken);

    QFile file_;
    QString folder_;
    CreatedFolders* made_ = nullptr;
    std::unique_ptr<UnnamedFile> unnamed_;
    bool untouched_ = false; // the unnamed file was just made: empty, nothing written yet
    TMemoryBodySink memory_; // the body while it is kept in memory
    bool storeFailed_ = false;
};
