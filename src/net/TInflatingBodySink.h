#pragma once

#include "net/TBodySink.h"

#include <QtGlobal>

#include <memory>

// A coded body ("Content-Encoding: gzip" or "deflate") decoded on its way into another sink:
// what the copy keeps is the resource itself, never its transfer coding. The reply's framing
// counts the coded bytes; this sink tells whether the coded stream itself came to its end, so
// that a body cut inside the compressed data is never taken for a whole one.
class TInflatingBodySink final : public TBodySink {
public:
    TInflatingBodySink();
    ~TInflatingBodySink() override;

    // Starts decoding a new body into `target` (which Reset has emptied).
    void Start(TBodySink* target);
    // Whether the coded stream ended (every member of a gzip body complete).
    bool Ended() const { return ended_ && !failed_; }
    // Whether the coded data was not a valid stream, or the target refused the decoded bytes.
    bool Failed() const { return failed_; }
    bool TargetFailed() const { return targetFailed_; }

    bool Reset() override;
    // A coded body never continues a partial file: its bytes do not line up with the file's.
    bool LoadResume(const QString& resumeFile, qint64 offset) override;
    // Returns false only when the target cannot store the decoded bytes; bad coded data is
    // recorded (Failed) and the rest ignored, so that the caller can name the fault.
    bool Write(const char* data, qint64 size) override;
    bool Seek(qint64 position) override;
    qint64 Position() const override;
    qint64 Size() const override;

private:
    struct Stream;
    void Begin();
    // One decoding pass into `out` (of `room` bytes), its output handed to the target; false
    // when the target refused it. `rc` is the decoder's answer, `produced` the bytes it made.
    bool Pass(unsigned char* out, unsigned room, int& rc, qint64& produced);

    std::unique_ptr<Stream> stream_;
    TBodySink* target_ = nullptr;
    bool ended_ = false;
    bool failed_ = false;
    bool targetFailed_ = false;
};
