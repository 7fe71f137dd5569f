#include "net/TFileBodySink.h"

#include <QFileInfo>

bool TFileBodySink::Reset() {
    if (file_.isOpen())
        file_.close();
    return file_.open(QIODevice::ReadWrite | QIODevice::Truncate);
}

bool TFileBodySink::LoadResume(const QString& resumeFile, qint64 offset) {
    if (offset < 0 || QFileInfo(resumeFile).size() < offset || !QFileInfo::exists(resumeFile))
        return false;
    if (QFileInfo(resumeFile) == QFileInfo(file_.fileName())) {
        // Continuing in place: keep the first `offset` bytes, drop whatever followed them.
        if (file_.isOpen())
            file_.close();
        if (!file_.open(QIODevice::ReadWrite) || !file_.resize(offset))
            return false;
        return file_.seek(offset);
    }
    if (!Reset())
        return false;
    QFile source(resumeFile);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    char buffer[64 * 1024];
    qint64 left = offset;
    while (left > 0) {
        const qint64 n = source.read(buffer, std::min<qint64>(left, sizeof buffer));
        if (n <= 0 || file_.write(buffer, n) != n)
            return false;
        left -= n;
    }
    return true;
}

bool TFileBodySink::Write(const char* data, qint64 size) {
    if (!file_.isOpen() && !Reset())
        return false;
    return file_.write(data, size) == size;
}

bool TFileBodySink::Seek(qint64 position) {
    return file_.isOpen() ? file_.seek(position) : position == 0;
}

bool TFileBodySink::Finish() {
    if (!file_.isOpen())
        return true;
    const bool ok = file_.flush() && file_.error() == QFileDevice::NoError;
    file_.close();
    return ok;
}
