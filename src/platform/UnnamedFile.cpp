/*
 * Builds a file's content in a file with no name yet and gives it its final name only when
 * committed. Open makes the file with O_TMPFILE in the target folder or, where that is refused, an
 * exclusively created ".unnamed...tmp" file there. Content goes in through Write, Seek and
 * Truncate or through the QFile that File() wraps around the same descriptor. CommitTo or LinkAs
 * then names it by a hard link through /proc, by a copy, or by renaming the named file, and after
 * naming, Discard closes the descriptor and removes any named file left over.
 */
#include "platform/UnnamedFile.h"

#include "platform/CreatedFolders.h"
#include "platform/FileDescriptor.h"

#include <QDir>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::atomic<quint64> serial{0};
std::atomic<bool> unnamedFilesOff{false};

// A name beside `path` that no other writer of this process or another one uses.
QString TemporaryNameBeside(const QString& path) {
    // In folder /d, process 1234's first call gives "/d/.unnamed.1234-1.tmp"; the process id keeps
    // processes apart and the atomic counter keeps calls and threads apart.
    return QStringLiteral("%1.%2-%3.tmp").arg(path).arg(::getpid()).arg(++serial);
}

QString ErrnoText(int code) {
    return QString::fromLocal8Bit(std::strerror(code));
}

void SetError(QString* error, const QString& text) {
    if (error)
        *error = text;
}

} // namespace

bool UnnamedFile::Open(const QString& folder, QString* error, CreatedFolders* made) {
    Discard();
    const QByteArray native = QFile::encodeName(folder);
    const auto openUnnamed = [&] {
        if (unnamedFilesOff) {
            // With unnamed files turned off, errno is set as an unsupporting file system would set
            // it, but stays ENOENT for a missing folder so that the folder is still created.
            errno = QDir().exists(folder) ? EOPNOTSUPP : ENOENT;
            return -1;
        }
        return ::open(native.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    };
    int fd = openUnnamed();
    // ENOENT here means the folder is missing: it is created, through `made` when given, and the
    // open is tried once more.
    if (fd < 0 && errno == ENOENT && (made ? made->MakePath(folder) : QDir().mkpath(folder)))
        fd = openUnnamed();
    if (fd >= 0) {
        fd_ = fd;
        return true;
    }
    // These are the codes given by a kernel or file system without O_TMPFILE support; only they
    // fall back to a named file, while any other error, such as a denied permission, fails.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        SetError(error, ErrnoText(errno));
        return false;
    }
    named_ = TemporaryNameBeside(folder + QStringLiteral("/.unnamed"));
    fd = ::open(QFile::encodeName(named_).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
        fd_ = fd;
        return true;
    }
    SetError(error, ErrnoText(errno));
    // Cleared so that Discard never removes a file this call did not create.
    named_.clear();
    return false;
}

bool UnnamedFile::Write(const char* data, qint64 size) {
    if (fd_ < 0 || failed_)
        return false;
    // Written at the position kept here: a seek costs nothing until something is written.
    if (!WriteAllAt(fd_, data, size, position_)) {
        // The failure sticks: later writes are refused and Flush reports it, so a file with a gap
        // cannot be committed.
        failed_ = true;
        return false;
    }
    position_ += size;
    // A write after a seek back does not shrink the size: 10 bytes, then a seek to 2 and 3 more
    // bytes, leave position 5 and size 10.
    size_ = std::max(size_, position_);
    return true;
}

bool UnnamedFile::Seek(qint64 position) {
    if (fd_ < 0 || position < 0)
        return false;
    position_ = position;
    return true;
}

bool UnnamedFile::Truncate(qint64 size) {
    if (fd_ < 0 || ::ftruncate(fd_, off_t(size)) != 0)
        return false;
    size_ = size;
    return true;
}

std::optional<QByteArray> UnnamedFile::ReadAll() const {
    if (fd_ < 0)
        return std::nullopt;
    // Only Write and Truncate update size_, so content put in through File() is not counted here.
    QByteArray content(size_, Qt::Uninitialized);
    qint64 done = 0;
    while (done < size_) {
        const ssize_t n = ::pread(fd_, content.data() + done, std::size_t(size_ - done), off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return std::nullopt;
        done += n;
    }
    return content;
}

QFile& UnnamedFile::File() {
    if (!device_) {
        device_ = std::make_unique<QFile>();
        // DontCloseHandle leaves closing the descriptor to Discard; without a descriptor the QFile
        // stays unopened and writes to it fail.
        if (fd_ >= 0)
            device_->open(fd_, QIODevice::ReadWrite, QFileDevice::DontCloseHandle);
    }
    return *device_;
}

bool UnnamedFile::Flush(QString* error) {
    if (failed_) {
        SetError(error, QStringLiteral("Write error"));
        return false;
    }
    if (device_ && (!device_->flush() || device_->error() != QFileDevice::NoError)) {
        SetError(error, device_->errorString());
        return false;
    }
    return true;
}

QByteArray UnnamedFile::SelfPath() const {
    // This /proc entry reaches the open file even when it has no name, which lets linkat give it
    // one.
    return "/proc/self/fd/" + QByteArray::number(fd_);
}

bool UnnamedFile::CommitTo(const QString& path, QString* error, const QString& staging) {
    if (fd_ < 0) {
        SetError(error, QStringLiteral("No file to save"));
        return false;
    }
    if (!Flush(error)) {
        Discard();
        return false;
    }
    const QByteArray target = QFile::encodeName(path);
    if (!named_.isEmpty()) {
        const bool moved = std::rename(QFile::encodeName(named_).constData(), target.constData()) == 0;
        // The error text is taken before Discard, whose close could change errno; a successful
        // rename clears named_ so that Discard does not delete the file just put in place.
        if (!moved)
            SetError(error, ErrnoText(errno));
        else
            named_.clear();
        Discard();
        return moved;
    }
    const bool named = LinkOrCopy(path, error, staging);
    Discard();
    return named;
}

bool UnnamedFile::LinkOrCopy(const QString& path, QString* error, const QString& staging) {
    const QByteArray target = QFile::encodeName(path);
    const QByteArray self = SelfPath();
    // A new name is taken in one step; an existing one is replaced through a temporary name.
    if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, target.constData(), AT_SYMLINK_FOLLOW) == 0)
        return true;
    const int linkError = errno;
    const QString temporary = staging.isEmpty() ? TemporaryNameBeside(path) : staging;
    const QByteArray temporaryName = QFile::encodeName(temporary);
    // A staging file left over from an earlier run would make the link below fail with EEXIST.
    if (!staging.isEmpty())
        ::unlink(temporaryName.constData());
    bool staged = false;
    if (linkError == EEXIST) {
        staged =
            ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, temporaryName.constData(), AT_SYMLINK_FOLLOW) == 0;
    }
    // A missing /proc, a refused link or a different device falls through to copying, as does a
    // failed staging link; any other error ends here.
    if (!staged && linkError != EEXIST && linkError != ENOENT && linkError != EPERM && linkError != EXDEV) {
        SetError(error, ErrnoText(linkError));
        return false;
    }
    if (!staged) {
        // No way to name the open file (no /proc, say): its content is copied instead.
        QFile copy(temporary);
        if (!copy.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            SetError(error, copy.errorString());
            return false;
        }
        char buffer[64 * 1024];
        ssize_t n = 0;
        off_t at = 0;
        while ((n = ::pread(fd_, buffer, sizeof buffer, at)) > 0) {
            if (copy.write(buffer, n) != n)
                break;
            at += n;
        }
        // The loop reaches n == 0 only at end of file; a read error leaves n negative and a short
        // write leaves it positive.
        const bool copied = n == 0 && copy.flush();
        copy.close();
        if (!copied) {
            SetError(error, copy.errorString());
            QFile::remove(temporary);
            return false;
        }
    }
    // Swapping the two names replaces the file as atomically as renaming over it; some file
    // systems treat a rename over a file as a rewrite to be written out at once, a swap not.
    struct stat old {};
    // The swap needs an existing regular file at the target; afterwards the temporary name holds
    // the old content and is unlinked.
    if (::lstat(target.constData(), &old) == 0 && S_ISREG(old.st_mode) &&
        ::renameat2(AT_FDCWD, temporaryName.constData(), AT_FDCWD, target.constData(), RENAME_EXCHANGE) ==
            0) {
        ::unlink(temporaryName.constData());
        return true;
    }
    if (std::rename(temporaryName.constData(), target.constData()) != 0) {
        SetError(error, ErrnoText(errno));
        ::unlink(temporaryName.constData());
        return false;
    }
    return true;
}

bool UnnamedFile::LinkAs(const QString& path, QString* error, LinkMode mode) {
    if (fd_ < 0) {
        SetError(error, QStringLiteral("No file to save"));
        return false;
    }
    if (!Flush(error))
        return false;
    const QByteArray target = QFile::encodeName(path);
    const QByteArray source = named_.isEmpty() ? SelfPath() : QFile::encodeName(named_);
    const auto link = [&] {
        // A named file is a plain path with nothing to follow; the /proc entry must be followed to
        // reach the file.
        return ::linkat(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(),
                        named_.isEmpty() ? AT_SYMLINK_FOLLOW : 0) == 0;
    };
    bool named = link();
    if (!named && errno == EEXIST && mode == ReplaceExisting && ::unlink(target.constData()) == 0)
        named = link();
    if (!named)
        SetError(error, ErrnoText(errno));
    // For a named file this unlinks only the temporary name; the content stays under `path`.
    Discard();
    return named;
}

void UnnamedFile::SetUnnamedFilesOffForTesting(bool off) {
    unnamedFilesOff = off;
}

void UnnamedFile::Discard() {
    // The QFile is destroyed before the descriptor it uses is closed.
    device_.reset();
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    position_ = 0;
    size_ = 0;
    failed_ = false;
    if (!named_.isEmpty()) {
        QFile::remove(named_);
        named_.clear();
    }
}
