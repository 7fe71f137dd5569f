#pragma once

#include <QString>
#include <QtGlobal>

// Where a reply body goes. The socket writes each received block at the sink's position, so
// memory stays flat when the sink is a file. Every operation returns false on failure (a full
// disk, a file that cannot be opened): the transfer then fails instead of losing data quietly.
class TBodySink {
public:
    virtual ~TBodySink() = default;
    // Empties the sink and puts its position at 0.
    virtual bool Reset() = 0;
    // Continues a partial download: the first `offset` bytes of `resumeFile` become the content
    // and the position is set to `offset`. False when the file is missing or shorter than that.
    virtual bool LoadResume(const QString& resumeFile, qint64 offset) = 0;
    virtual bool Write(const char* data, qint64 size) = 0;
    virtual bool Seek(qint64 position) = 0;
    virtual qint64 Position() const = 0;
    virtual qint64 Size() const = 0;
};
