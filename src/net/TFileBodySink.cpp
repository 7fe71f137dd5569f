#include "net/TFileBodySink.h"

#include <QFileInfo>

#include <cstdio>

std::unique_ptr<TFileBodySink> TFileBodySink::Unnamed(QString folder) {
    auto sink = std::make_unique<TFileBodySink>(QString());
    sink->folder_ = std::move(folder);
    sink->unnamed_ = std::make_unique<UnnamedFile>();
    return sink;
}

bool TFileBodySink::OpenActive() {
    if (unnamed_) {
        if (unnamed_->IsOpen())
            return true;
        untouched_ = unnamed_->Open(folder_);
        return untouched_;
    }
    return file_.isOpen() || file_.open(QIODevice::ReadWrite | QIODevice::Truncate);
}

bool TFileBodySink::Reset() {
    if (unnamed_) {
        if (!OpenActive())
            return false;
        if (untouched_)
            return true;
        // Emptying a file that is already empty is not free: some file systems then write it
        // out at close, as they would a file rewritten in place.
        return (unnamed_->Size() == 0 || unnamed_->Truncate(0)) && unnamed_->Seek(0);
    }
    if (file_.isOpen())
        file_.close();
    return file_.open(QIODevice::ReadWrite | QIODevice::Truncate);
}

bool TFileBodySink::LoadResume(const QString& resumeFile, qint64 offset) {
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
    if (!Reset())
        return false;
    QFile source(resumeFile);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    char buffer[64 * 1024];
    qint64 left = offset;
    while (left > 0) {
        const qint64 n = source.read(buffer, std::min<qint64>(left, sizeof buffer));
        untouched_ = false;
        if (n <= 0 || !WriteActive(buffer, n))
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
    if (!IsOpen() && !Reset())
        return false;
    untouched_ = false;
    return WriteActive(data, size);
}

bool TFileBodySink::Seek(qint64 position) {
    untouched_ = untouched_ && position == 0;
    if (!IsOpen())
        return position == 0;
    return unnamed_ ? unnamed_->Seek(position) : file_.seek(position);
}

qint64 TFileBodySink::Position() const {
    if (!IsOpen())
        return 0;
    return unnamed_ ? unnamed_->Position() : file_.pos();
}

qint64 TFileBodySink::Size() const {
    if (!IsOpen())
        return 0;
    return unnamed_ ? unnamed_->Size() : file_.size();
}

bool TFileBodySink::Finish() {
    if (!IsOpen())
        return true;
    if (unnamed_)
        return unnamed_->WritesKept();
    const bool ok = file_.flush() && file_.error() == QFileDevice::NoError;
    file_.close();
    return ok;
}

std::optional<QByteArray> TFileBodySink::ReadAll() {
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
    untouched_ = false;
    if (unnamed_)
        return unnamed_->IsOpen() && unnamed_->Truncate(0) && unnamed_->Seek(0) && unnamed_->Write(content);
    return file_.isOpen() && file_.resize(0) && file_.seek(0) && file_.write(content) == content.size() &&
           file_.flush();
}

bool TFileBodySink::CommitTo(const QString& path, const QString& staging) {
    if (unnamed_)
        return OpenActive() && unnamed_->CommitTo(path, nullptr, staging);
    if (file_.isOpen())
        file_.close();
    // rename() replaces the target in one step: readers see the old file or the new one.
    return std::rename(QFile::encodeName(file_.fileName()).constData(),
                       QFile::encodeName(path).constData()) == 0;
}
