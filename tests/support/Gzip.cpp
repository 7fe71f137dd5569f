/*
 * Compresses a byte array into one gzip member with a single deflate call at best compression, and
 * returns an empty array if setup fails or the stream does not finish.
 */
#include "support/Gzip.h"

#include <zlib.h>

QByteArray GzipBytes(const QByteArray& data) {
    z_stream z{};
    // 15 + 16: a gzip header and trailer around the deflated data.
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    // Sized from deflateBound plus slack so that a single Z_FINISH call can reach Z_STREAM_END.
    QByteArray out(int(deflateBound(&z, uLong(data.size()))) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    const int rc = deflate(&z, Z_FINISH);
    out.truncate(out.size() - qsizetype(z.avail_out));
    deflateEnd(&z);
    return rc == Z_STREAM_END ? out : QByteArray();
}
