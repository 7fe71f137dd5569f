/*
 * Reads saved pages as line-form text and writes them back. ReadPageFile reads the raw bytes to
 * the end and hands them to PageTextOf, which gives each line a CR LF break and drops everything
 * from the first NUL on. TextLines splits by the same rules without adding breaks. Writing goes
 * through the atomic file writer.
 */
#include "pages/PageFile.h"

#include "platform/SafeFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

QList<QByteArray> TextLines(const QByteArray& bytes) {
    const qsizetype nul = bytes.indexOf('\0');
    const qsizetype end = nul >= 0 ? nul : bytes.size();
    QList<QByteArray> lines;
    qsizetype p = 0;
    while (p < end) {
        const qsizetype start = p;
        while (p < end && bytes[p] != '\r' && bytes[p] != '\n')
            ++p;
        lines.append(bytes.mid(start, p - start));
        // A CR directly followed by LF is one break: "a\r\n\nb" gives "a", "", "b".
        if (p < end && bytes[p] == '\r')
            ++p;
        if (p < end && bytes[p] == '\n')
            ++p;
    }
    return lines;
}

QByteArray PageTextOf(const QByteArray& bytes) {
    const qsizetype nul = bytes.indexOf('\0');
    const qsizetype end = nul >= 0 ? nul : bytes.size();
    const char* const data = bytes.constData();
    // A text already in line form is given back as it is, without a copy.
    bool lineForm = end == bytes.size() && (end == 0 || (end >= 2 && data[end - 2] == '\r' && data[end - 1] == '\n'));
    for (qsizetype i = 0; lineForm && i < end; ++i) {
        if (data[i] == '\r' && i + 1 < end && data[i + 1] == '\n')
            ++i;
        else if (data[i] == '\r' || data[i] == '\n')
            lineForm = false;
    }
    if (lineForm)
        return bytes;
    QByteArray text;
    // Room for an added CR in about one line of 16 bytes, and a final break.
    text.reserve(end + end / 16 + 2);
    qsizetype run = 0; // start of the bytes not yet copied
    qsizetype p = 0;
    while (p < end) {
        const char c = data[p];
        if (c != '\r' && c != '\n') {
            ++p;
            continue;
        }
        text.append(data + run, p - run);
        text.append("\r\n", 2);
        // "a\rb" becomes "a\r\nb\r\n": a lone CR or LF turns into CR LF.
        p += c == '\r' && p + 1 < end && data[p + 1] == '\n' ? 2 : 1;
        run = p;
    }
    // The last line ends with a break even where the file's does not.
    if (run < end) {
        text.append(data + run, end - run);
        text.append("\r\n", 2);
    }
    return text;
}

std::optional<QByteArray> ReadPageFile(const QString& path, QString* error, bool* missing) {
    if (missing)
        *missing = false;
    // Turns an errno code into the message and the missing flag. Only ENOENT counts as missing.
    const auto fail = [&](int code) -> std::optional<QByteArray> {
        if (missing)
            *missing = code == ENOENT;
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(code));
        return std::nullopt;
    };
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return fail(errno);
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        // Saved before close, which may change errno.
        const int code = errno;
        ::close(fd);
        return fail(code);
    }
    // Read to the end, whatever the size said: the file may still grow.
    QByteArray bytes(qsizetype(info.st_size > 0 ? info.st_size : 0) + 1, Qt::Uninitialized);
    qsizetype filled = 0;
    for (;;) {
        if (filled == bytes.size())
            bytes.resize(bytes.size() * 2 + 4096);
        const ssize_t n = ::read(fd, bytes.data() + filled, size_t(bytes.size() - filled));
        // A read cut short by a signal is retried, not reported.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int code = errno;
            ::close(fd);
            return fail(code);
        }
        if (n == 0)
            break;
        filled += n;
    }
    ::close(fd);
    bytes.truncate(filled);
    return PageTextOf(bytes);
}

bool WritePageFile(const QString& path, const QByteArray& text, QString* error) {
    return WriteFileAtomically(path, text, error, Durability::KillSafe);
}
