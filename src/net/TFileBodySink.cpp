/*
 * Stores a reply body in one of two ways: in a named file through QFile, or for an unnamed sink
 * first in memory_ and then in an UnnamedFile once the body outgrows kMemoryLimit or must replace
 * an existing file. InMemory holds while the unnamed file is not yet open, and it picks the path
 * each operation takes. Spill is the only step from memory to file. untouched_ lets Reset skip
 * work on a file that was just made. CommitTo ends the transfer: a body still in memory is written
 * straight under its name when that name is free; otherwise it is spilled and committed through
 * the unnamed file.
 */
#include "net/TFileBodySink.h"

#include "platform/CreatedFolders.h"
#include "platform/FileDescriptor.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

std::unique_ptr<TFileBodySink> TFileBodySink::Unnamed(QString folder, CreatedFolders* made) {
    auto sink = std::make_unique<TFileBodySink>(QString());
    sink->folder_ = std::move(folder);
    sink->made_ = made;
    sink->unnamed_ = std::make_unique<UnnamedFile>();
    return sink;
}

// Opens the file only when first needed. An unnamed file is made in folder_, and a fresh one
// counts as untouched. A named file is opened with Truncate, so its earlier content is dropped.
bool TFileBodySink::OpenActive() {
    if (unnamed_) {
        if (unnamed_->IsOpen())
            return true;
        untouched_ = unnamed_->Open(folder_, nullptr, made_);
        return untouched_;
    }
    return file_.isOpen() || file_.open(QIODevice::ReadWrite | QIODevice::Truncate);
}

// Copies the body out before Reset empties memory_, then restores the write position in the file,
// so a sink that was sought back continues at the same offset.
bool TFileBodySink::Spill() {
    const QByteArray kept = memory_.Data();
    const qint64 position = memory_.Position();
    memory_.Reset();
    if (!OpenActive())
        return false;
    // Opening a new file set untouched_; it stays set only when no bytes were carried over.
    untouched_ = untouched_ && kept.isEmpty();
    return (kept.isEmpty() || unnamed_->Write(kept)) && unnamed_->Seek(position);
}

bool TFileBodySink::Reset() {
    if (InMemory())
        return memory_.Reset();
    if (unnamed_) {
        // A file that was just made and never written is already empty at position 0.
        if (untouched_)
            return true;
        // Emptying a file that is already empty is not free: some file systems then write it
        // out at close, as they would a file rewritten in place.
        return (unnamed_->Size() == 0 || unnamed_->Truncate(0)) && unnamed_->Seek(0);
    }
    // Reopening with Truncate empties the named file and puts the position at 0.
    if (file_.isOpen())
        file_.close();
    return file_.open(QIODevice::ReadWrite | QIODevice::Truncate);
}

bool TFileBodySink::LoadResume(const QString& resumeFile, qint64 offset) {
    // A negative offset, or a file that is absent or shorter than the offset, is refused before
    // anything is changed.
    if (offset < 0 || QFileInfo(resumeFile).size() < offset || !QFileInfo::exists(resumeFile))
        return false;
    if (!unnamed_ && QFileInfo(resumeFile) == QFileInfo(file_.fileName())) {
        // Continuing in place: keep the first `offset` bytes, drop whatever followed them.
        if (file_.isOpen())
            file_.close();
        if (!file_.open(QIODevice::ReadWrite) || !file_.resize(offset))
            return false;
        return file_.seek(offset);
    }
    // Otherwise the first `offset` bytes are copied in 64 KiB reads through Write, so an unnamed
    // sink still keeps small content in memory. An offset of 0 just leaves the sink empty.
    if (!Reset())
        return false;
    QFile source(resumeFile);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    char buffer[64 * 1024];
    qint64 left = offset;
    while (left > 0) {
        const qint64 n = source.read(buffer, std::min<qint64>(left, sizeof buffer));
        // A failed or empty read before `offset` bytes arrive, or a refused write, fails the load.
        if (n <= 0 || !Write(buffer, n))
            return false;
        left -= n;
    }
    return true;
}

bool TFileBodySink::IsOpen() const {
    return unnamed_ ? unnamed_->IsOpen() : file_.isOpen();
}

bool TFileBodySink::WriteActive(const char* data, qint64 size) {
    return unnamed_ ? unnamed_->Write(data, size) : file_.write(data, size) == size;
}

bool TFileBodySink::Write(const char* data, qint64 size) {
    if (InMemory()) {
        // Example: with 10,000 bytes held, an 8,000-byte write reaches 18,000, which is past
        // 16,384. The 10,000 bytes are spilled to the file and the 8,000 are written after them.
        if (memory_.Position() + size <= kMemoryLimit)
            return memory_.Write(data, size);
        if (!Spill())
            return false;
    } else if (!IsOpen() && !Reset()) {
        return false;
    }
    untouched_ = false;
    return WriteActive(data, size);
}

bool TFileBodySink::Seek(qint64 position) {
    if (InMemory())
        return memory_.Seek(position);
    // A seek to anything but 0 counts as touching the file, so a later Reset truncates it.
    untouched_ = untouched_ && position == 0;
    // Before the file exists nothing has been written, so only position 0 is valid.
    if (!IsOpen())
        return position == 0;
    return unnamed_ ? unnamed_->Seek(position) : file_.seek(position);
}

qint64 TFileBodySink::Position() const {
    if (InMemory())
        return memory_.Position();
    if (!IsOpen())
        return 0;
    return unnamed_ ? unnamed_->Position() : file_.pos();
}

qint64 TFileBodySink::Size() const {
    if (InMemory())
        return memory_.Size();
    if (!IsOpen())
        return 0;
    return unnamed_ ? unnamed_->Size() : file_.size();
}

bool TFileBodySink::Finish() {
    if (InMemory())
        return true;
    if (!IsOpen())
        return true;
    // An unnamed file stays open so that CommitTo can still name it; the result comes from its
    // WritesKept.
    if (unnamed_)
        return unnamed_->WritesKept();
    const bool ok = file_.flush() && file_.error() == QFileDevice::NoError;
    file_.close();
    return ok;
}

std::optional<QByteArray> TFileBodySink::ReadAll() {
    if (InMemory())
        return memory_.Data();
    if (unnamed_)
        return unnamed_->ReadAll();
    if (!file_.isOpen() || !file_.flush() || !file_.seek(0))
        return std::nullopt;
    QByteArray content = file_.readAll();
    if (file_.error() != QFileDevice::NoError)
        return std::nullopt;
    return content;
}

bool TFileBodySink::Replace(const QByteArray& content) {
    if (InMemory()) {
        memory_.Reset();
        // Write decides again whether the new content fits in memory or must be spilled.
        return Write(content.constData(), content.size());
    }
    untouched_ = false;
    if (unnamed_)
        return unnamed_->IsOpen() && unnamed_->Truncate(0) && unnamed_->Seek(0) && unnamed_->Write(content);
    return file_.isOpen() && file_.resize(0) && file_.seek(0) && file_.write(content) == content.size() &&
           file_.flush();
}

bool TFileBodySink::CreateNamed(const QString& path, bool& taken) {
    taken = false;
    const QByteArray name = QFile::encodeName(path);
    // O_EXCL makes the create fail on any existing entry, so a file already under the name is
    // never overwritten here.
    const auto create = [&] { return ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666); };
    int fd = create();
    // ENOENT means the folder is missing. The folder is made, through made_ when given, and the
    // create is tried once more.
    if (fd < 0 && errno == ENOENT && (made_ ? made_->MakePath(folder_) : QDir().mkpath(folder_)))
        fd = create();
    if (fd < 0) {
        // EEXIST tells CommitTo that the name is held, so it falls back to replacing the file
        // through an unnamed file.
        taken = errno == EEXIST;
        return false;
    }
    bool written = WriteAllAt(fd, memory_.Data().constData(), memory_.Size(), 0);
    // A failing close counts as a failed write. A partly written file is then unlinked, so nothing
    // is left under the name.
    written = ::close(fd) == 0 && written;
    if (!written)
        ::unlink(name.constData());
    return written;
}

bool TFileBodySink::CommitTo(const QString& path, const QString& staging) {
    if (InMemory()) {
        // A name that nothing holds yet takes the body at once; a file already there is replaced
        // through an unnamed file, so that it is never seen half written.
        bool taken = false;
        if (CreateNamed(path, taken)) {
            memory_.Reset();
            return true;
        }
        // If the name is taken, the body is spilled into an unnamed file and committed below. Any
        // other create failure sets storeFailed_.
        if (!taken || !Spill()) {
            storeFailed_ = true;
            return false;
        }
    }
    // The unnamed file is open at this point, either from earlier writes or from the Spill just
    // above.
    if (unnamed_)
        return OpenActive() && unnamed_->CommitTo(path, nullptr, staging);
    if (file_.isOpen())
        file_.close();
    // rename() replaces the target in one step: readers see the old file or the new one.
    return std::rename(QFile::encodeName(file_.fileName()).constData(),
                       QFile::encodeName(path).constData()) == 0;
}
