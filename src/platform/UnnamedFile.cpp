#include "platform/UnnamedFile.h"

#include <QDir>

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

bool UnnamedFile::Open(const QString& folder, QString* error) {
    Discard();
    const QByteArray native = QFile::encodeName(folder);
    const auto openUnnamed = [&] {
        if (unnamedFilesOff) {
            errno = QDir().exists(folder) ? EOPNOTSUPP : ENOENT;
            return -1;
        }
        return ::open(native.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    };
    int fd = openUnnamed();
    if (fd < 0 && errno == ENOENT && QDir().mkpath(folder))
        fd = openUnnamed();
    if (fd >= 0) {
        if (file_.open(fd, QIODevice::ReadWrite, QFileDevice::AutoCloseHandle))
            return true;
        ::close(fd);
        SetError(error, file_.errorString());
        return false;
    }
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        SetError(error, ErrnoText(errno));
        return false;
    }
    named_ = TemporaryNameBeside(folder + QStringLiteral("/.unnamed"));
    file_.setFileName(named_);
    if (file_.open(QIODevice::ReadWrite | QIODevice::NewOnly))
        return true;
    SetError(error, file_.errorString());
    named_.clear();
    return false;
}

bool UnnamedFile::CommitTo(const QString& path, QString* error, const QString& staging) {
    if (!file_.isOpen()) {
        SetError(error, QStringLiteral("No file to save"));
        return false;
    }
    if (!file_.flush()) {
        SetError(error, file_.errorString());
        Discard();
        return false;
    }
    const QByteArray target = QFile::encodeName(path);
    if (!named_.isEmpty()) {
        file_.close();
        const bool moved = std::rename(QFile::encodeName(named_).constData(), target.constData()) == 0;
        if (!moved)
            SetError(error, ErrnoText(errno));
        Discard();
        return moved;
    }
    const bool named = LinkOrCopy(path, error, staging);
    Discard();
    return named;
}

bool UnnamedFile::LinkOrCopy(const QString& path, QString* error, const QString& staging) {
    const QByteArray target = QFile::encodeName(path);
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(file_.handle());
    // A new name is taken in one step; an existing one is replaced through a temporary name.
    if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, target.constData(), AT_SYMLINK_FOLLOW) == 0)
        return true;
    const int linkError = errno;
    const QString temporary = staging.isEmpty() ? TemporaryNameBeside(path) : staging;
    const QByteArray temporaryName = QFile::encodeName(temporary);
    if (!staging.isEmpty())
        ::unlink(temporaryName.constData());
    bool staged = false;
    if (linkError == EEXIST) {
        staged =
            ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, temporaryName.constData(), AT_SYMLINK_FOLLOW) == 0;
    }
    if (!staged && linkError != EEXIST && linkError != ENOENT && linkError != EPERM && linkError != EXDEV) {
        SetError(error, ErrnoText(linkError));
        return false;
    }
    if (!staged) {
        // No way to name the open file (no /proc, say): its content is copied instead.
        QFile copy(temporary);
        if (!copy.open(QIODevice::WriteOnly | QIODevice::NewOnly) || !file_.seek(0)) {
            SetError(error, copy.errorString());
            return false;
        }
        char buffer[64 * 1024];
        qint64 n = 0;
        while ((n = file_.read(buffer, sizeof buffer)) > 0) {
            if (copy.write(buffer, n) != n)
                break;
        }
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
    if (!file_.isOpen() || !file_.flush()) {
        SetError(error, file_.errorString());
        return false;
    }
    const QByteArray target = QFile::encodeName(path);
    const QByteArray source = named_.isEmpty() ? "/proc/self/fd/" + QByteArray::number(file_.handle())
                                               : QFile::encodeName(named_);
    const auto link = [&] {
        return ::linkat(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(),
                        named_.isEmpty() ? AT_SYMLINK_FOLLOW : 0) == 0;
    };
    bool named = link();
    if (!named && errno == EEXIST && mode == ReplaceExisting && ::unlink(target.constData()) == 0)
        named = link();
    if (!named)
        SetError(error, ErrnoText(errno));
    Discard();
    return named;
}

void UnnamedFile::SetUnnamedFilesOffForTesting(bool off) {
    unnamedFilesOff = off;
}

void UnnamedFile::Discard() {
    if (file_.isOpen())
        file_.close();
    if (!named_.isEmpty()) {
        QFile::remove(named_);
        named_.clear();
    }
    file_.setFileName(QString());
}
