/*
 * Keeps the body in a QByteArray with a separate write position, so a Seek back lets later writes
 * overwrite bytes in place.
 */
#include "net/TMemoryBodySink.h"

#include <QFile>

bool TMemoryBodySink::Reset() {
    data_.clear();
    position_ = 0;
    return true;
}

bool TMemoryBodySink::LoadResume(const QString& resumeFile, qint64 offset) {
    QFile file(resumeFile);
    if (!file.open(QIODevice::ReadOnly) || file.size() < offset)
        return false;
    data_ = file.read(offset);
    // On a short read the load fails; data_ then holds what was read and position_ is left
    // unchanged.
    if (data_.size() != offset)
        return false;
    position_ = offset;
    return true;
}

bool TMemoryBodySink::Write(const char* data, qint64 size) {
    const qint64 end = position_ + size;
    // Example: with 10 bytes held, position 8 and a 5-byte write, the array grows to 13 and bytes
    // 8 to 12 are replaced.
    if (end > data_.size())
        data_.resize(end);
    std::copy(data, data + size, data_.begin() + position_);
    position_ = end;
    return true;
}

bool TMemoryBodySink::Seek(qint64 position) {
    if (position < 0 || position > data_.size())
        return false;
    position_ = position;
    return true;
}
