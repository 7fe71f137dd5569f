#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <memory>
#include <optional>

class CreatedFolders;

// A file that has no name until it is complete. The kernel removes it by itself if the program
// dies before it is named, so a download or a rewrite broken off by a kill leaves no stray
// temporary file in the user's folder. CommitTo gives it its name in one step, replacing what the
// name held before.
//
// Where the file system has no unnamed files, a hidden temporary file in the same folder is used
// instead (it can then be left behind by a kill).
class UnnamedFile {
public:
    UnnamedFile() = default;
    ~UnnamedFile() { Discard(); }
    UnnamedFile(const UnnamedFile&) = delete;
    UnnamedFile& operator=(const UnnamedFile&) = delete;

    // Opens a new empty file for reading and writing in `folder`, creating the folder if needed
    // (through `made` when given, which then knows of it).
    bool Open(const QString& folder, QString* error = nullptr, CreatedFolders* made = nullptr);
    bool IsOpen() const { return fd_ >= 0; }

    // The file is written either through these calls, straight to the descriptor, or through
    // File(), never both.
    bool Write(const char* data, qint64 size);
    bool Write(const QByteArray& data) { return Write(data.constData(), data.size()); }
    // False once a write through the descriptor has failed.
    bool WritesKept() const { return !failed_; }
    bool Seek(qint64 position);
    qint64 Position() const { return position_; }
    qint64 Size() const { return size_; }
    // Cuts the file to `size` bytes (the position stays).
    bool Truncate(qint64 size);
    // The whole content, or nothing when it cannot be read.
    std::optional<QByteArray> ReadAll() const;
    // The file as a device, for writers that take one.
    QFile& File();

    // Names the file `path` (same folder as given to Open) and closes it. The old file at `path`,
    // if any, is replaced at once: readers see the old content or the new, never a mix. Replacing
    // goes through a second name for a moment, `staging` when given (whatever it held is
    // dropped), else a temporary name beside `path`; a kill at that moment leaves that name.
    bool CommitTo(const QString& path, QString* error = nullptr, const QString& staging = QString());
    // Gives the file the new name `path` (same file system as the folder given to Open) and
    // closes it. With FailIfExists the name must be new; with ReplaceExisting a file already
    // there is first removed (not atomically, unlike CommitTo: for names nobody reads meanwhile).
    enum LinkMode { FailIfExists, ReplaceExisting };
    bool LinkAs(const QString& path, QString* error = nullptr, LinkMode mode = FailIfExists);
    // Drops the file without naming it.
    void Discard();

    // Tests: behave as on a file system without unnamed files (the hidden temporary file).
    static void SetUnnamedFilesOffForTesting(bool off);

private:
    bool LinkOrCopy(const QString& target, QString* error, const QString& staging);
    // Writes out what went through File(); false (with the reason) when that failed.
    bool Flush(QString* error);
    QByteArray SelfPath() const;

    int fd_ = -1;
    qint64 position_ = 0;
    qint64 size_ = 0;
    bool failed_ = false;           // a write through the descriptor failed
    std::unique_ptr<QFile> device_; // File(), once asked for
    QString named_;                 // the hidden temporary file, when unnamed files are not available
};
