/*
 * Loops over pread and pwrite at an explicit offset, retrying after EINTR and continuing after
 * partial transfers, and never moves the descriptor's own file position.
 */
#include "platform/FileDescriptor.h"

#include <cerrno>
#include <unistd.h>

bool WriteAllAt(int fd, const char* data, qint64 size, qint64 offset) {
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, data, std::size_t(size), off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        // A zero-byte write with data left would loop forever, so it counts as failure. For a
        // negative result, errno keeps the cause.
        if (n <= 0)
            return false;
        data += n;
        size -= n;
        offset += n;
    }
    return true;
}

bool ReadAllAt(int fd, char* data, qint64 size, qint64 offset) {
    while (size > 0) {
        const ssize_t n = ::pread(fd, data, std::size_t(size), off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        // A zero return means the file ended before all `size` bytes were read.
        if (n <= 0)
            return false;
        data += n;
        size -= n;
        offset += n;
    }
    return true;
}
