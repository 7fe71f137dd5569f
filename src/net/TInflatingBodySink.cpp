/*
 * Decodes a gzip or zlib coded body with zlib and hands each decoded block to the target sink;
 * questions of position and size go to the target. Start or Reset must come before Write, because
 * Begin creates the decoder state, and a target must be set because Pass writes to it. ended_
 * records that the coded stream reached its end, and failed_ that it was bad; after failed_ is
 * set, further input is accepted and dropped.
 */
#include "net/TInflatingBodySink.h"

#include <zlib.h>

// Owns the zlib state; inflateEnd runs only if inflateInit2 succeeded.
struct TInflatingBodySink::Stream {
    z_stream z{};
    bool open = false;
    ~Stream() {
        if (open)
            inflateEnd(&z);
    }
};

TInflatingBodySink::TInflatingBodySink() : stream_(std::make_unique<Stream>()) {}

TInflatingBodySink::~TInflatingBodySink() = default;

void TInflatingBodySink::Begin() {
    // A stream left from an earlier body is released before its state is zeroed and set up again.
    if (stream_->open)
        inflateEnd(&stream_->z);
    stream_->z = z_stream{};
    // 15 + 32: a gzip or a zlib header, whichever the body starts with.
    stream_->open = inflateInit2(&stream_->z, 15 + 32) == Z_OK;
    failed_ = !stream_->open;
    ended_ = false;
}

void TInflatingBodySink::Start(TBodySink* target) {
    target_ = target;
    targetFailed_ = false;
    Begin();
}

bool TInflatingBodySink::Reset() {
    Begin();
    targetFailed_ = false;
    return target_ && target_->Reset();
}

bool TInflatingBodySink::LoadResume(const QString&, qint64) {
    return false;
}

bool TInflatingBodySink::Pass(unsigned char* out, unsigned room, int& rc, qint64& produced) {
    z_stream& z = stream_->z;
    z.next_out = out;
    z.avail_out = room;
    rc = inflate(&z, Z_NO_FLUSH);
    // Example: with room 16,384 and avail_out 1,000 after the call, 15,384 decoded bytes go to the
    // target.
    produced = qint64(room) - z.avail_out;
    if (produced > 0 && !target_->Write(reinterpret_cast<const char*>(out), produced)) {
        targetFailed_ = true;
        return false;
    }
    return true;
}

bool TInflatingBodySink::Write(const char* data, qint64 size) {
    // Once the data has proved bad, the rest is dropped but still accepted, so the transfer reads
    // to its end and Failed can name the fault.
    if (failed_)
        return true;
    z_stream& z = stream_->z;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    z.avail_in = uInt(size);
    unsigned char out[16384];
    int rc = Z_OK;
    qint64 produced = 0;
    while (z.avail_in > 0) {
        // Input left after a stream end belongs to a further gzip member, so the decoder is reset
        // to read that member's header.
        if (ended_) {
            // Another gzip member follows the first (a body made of concatenated files).
            if (inflateReset(&z) != Z_OK) {
                failed_ = true;
                return true;
            }
            ended_ = false;
        }
        if (!Pass(out, sizeof out, rc, produced))
            return false;
        if (rc == Z_STREAM_END) {
            ended_ = true;
        } else if (rc != Z_OK && !(rc == Z_BUF_ERROR && produced > 0)) {
            failed_ = true;
            return true;
        }
    }
    // The output may still hold decoded bytes once the input is used up.
    while (!ended_) {
        // Passes repeat until the decoder stops producing, so output it still held after a full
        // buffer reaches the target.
        if (!Pass(out, sizeof out, rc, produced))
            return false;
        if (rc == Z_STREAM_END)
            ended_ = true;
        else if (rc == Z_BUF_ERROR || produced == 0)
            break;
        else if (rc != Z_OK) {
            failed_ = true;
            break;
        }
    }
    return true;
}

bool TInflatingBodySink::Seek(qint64 position) {
    return target_ && target_->Seek(position);
}

qint64 TInflatingBodySink::Position() const {
    return target_ ? target_->Position() : 0;
}

qint64 TInflatingBodySink::Size() const {
    return target_ ? target_->Size() : 0;
}
