#include "net/TagHTTP.h"

#include "net/SocketErrors.h"
#include "platform/MessageSink.h"

#include <algorithm>
#include <functional>
#include <limits>

namespace {

QByteArray UpTo(const QByteArray& text, char c) {
    const qsizetype at = text.indexOf(c);
    return at < 0 ? text : text.left(at);
}

// The decimal number of a whole text, -1 when it is not one.
qint64 DecimalOf(const QByteArray& text) {
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? value : -1;
}

// The start offset of a "bytes X-Y/Z" Content-Range value, -1 when it has none.
qint64 ContentRangeStart(const QByteArray& value) {
    QByteArray v = value.trimmed();
    if (v.size() < 6 || qstrnicmp(v.constData(), "bytes", 5) != 0)
        return -1;
    v = v.mid(5).trimmed();
    if (v.startsWith('='))
        v = v.mid(1);
    const qsizetype dash = v.indexOf('-');
    return dash <= 0 ? -1 : DecimalOf(v.left(dash).trimmed());
}

// Restores the line budget however the header read ends.
class LineBudgetReset {
public:
    explicit LineBudgetReset(std::function<void()> reset) : reset_(std::move(reset)) {}
    ~LineBudgetReset() { reset_(); }

private:
    std::function<void()> reset_;
};

} // namespace

TagHTTP::TagHTTP(TagWinsock* winsock, std::shared_ptr<THostResolver> resolver, MessageSink* messages)
    : TagSocket(winsock, std::move(resolver)), messages_(messages) {
    SetDefaultPort(80);
    SetService("http");
}

void TagHTTP::SetURL(const QByteArray& url) {
    const bool secure = secureAllowed_ && url.left(8).toUpper() == "HTTPS://";
    if (!secure && url.left(7).toUpper() != "HTTP://") {
        if (messages_)
            messages_->information(QStringLiteral("Invalid URL") + QString::fromLatin1(url));
        RaiseSocketError(SocketCode::InvalidUrl);
    }
    url_ = url;
    secure_ = secure;
    SetDefaultPort(secure ? 443 : 80);
    SetService(secure ? "https" : "http");
    const QByteArray rest = url.mid(secure ? 8 : 7);
    const qsizetype slash = rest.indexOf('/');
    origin_ = slash < 0 ? rest : rest.left(slash);
    path_ = slash < 0 ? QByteArray("/") : rest.mid(slash);
    SetServer(origin_);
    if (!proxy_.isEmpty())
        SetProxy(proxy_);
}

void TagHTTP::SetProxy(const QByteArray& proxy) {
    if (!proxy.isEmpty() && !proxy.contains(':'))
        RaiseSocketError(SocketCode::ProxyPortRequired);
    proxy_ = proxy;
    SetServer(proxy);
}

int TagHTTP::Get(const QByteArray& userName, const QByteArray& password) {
    const QByteArray credentials = userName + ':' + password;
    return Request("GET", &credentials, true);
}

int TagHTTP::Head(const QByteArray& userName, const QByteArray& password) {
    const QByteArray credentials = userName + ':' + password;
    return Request("HEAD", &credentials, false);
}

int TagHTTP::StatusCodeOf(const QByteArray& statusLine) {
    const QList<QByteArray> words = statusLine.trimmed().split(' ');
    if (words.size() < 2)
        return -1;
    bool ok = false;
    const int code = words[1].toInt(&ok);
    return ok ? code : -1;
}

qint64 TagHTTP::ChunkSizeOf(const QByteArray& line) {
    qint64 value = 0;
    qsizetype i = 0;
    for (; i < line.size(); ++i) {
        const char c = line[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            break;
        if (value > (std::numeric_limits<qint64>::max() >> 4))
            return -1;
        value = value * 16 + digit;
    }
    if (i == 0)
        return -1;
    // What follows the digits may be blanks and a chunk extension (";name=value"), nothing else.
    for (; i < line.size(); ++i) {
        if (line[i] == ';')
            return value;
        if (quint8(line[i]) > 32)
            return -1;
    }
    return value;
}

int TagHTTP::Request(const QByteArray& method, const QByteArray* credentials, bool withBody) {
    ActiveScope scope(this);
    const int status = Begin(method, credentials);
    if (withBody)
        ReceiveBody();
    else
        EndReply();
    return status;
}

void TagHTTP::SetFastProtocol(bool on) {
    if (fast_ == on)
        return;
    // A connection kept under one protocol is no use to the other.
    if (HasSocket())
        Close();
    fast_ = on;
    keepAlive_ = false;
}

int TagHTTP::GetHeader(const QByteArray& userName, const QByteArray& password) {
    const QByteArray credentials = userName + ':' + password;
    return Begin("GET", &credentials);
}

int TagHTTP::Begin(const QByteArray& method, const QByteArray* credentials) {
    ActiveScope scope(this);
    headRequest_ = method.toUpper() == "HEAD";
    decoded_ = false;
    status_ = -1;
    // A secure connection goes to one server, even through a proxy's tunnel.
    const QByteArray key = secure_ ? "https://" + origin_ + '@' + Server() : Server();
    for (bool mayRetry = true;; mayRetry = false) {
        const bool reuse = mayRetry && fast_ && keepAlive_ && connectedTo_ == key && KeptConnectionUsable();
        keepAlive_ = false;
        ResetFlags();
        if (reuse)
            ReuseConnection();
        else
            Open();
        try {
            if (!reuse) {
                Connect();
                if (secure_) {
                    if (!proxy_.isEmpty())
                        OpenTunnel();
                    StartTls(UpTo(origin_, ':'));
                }
            }
            connectedTo_ = key;
            SendRequest(method, credentials);
            status_ = ReadHeader();
        } catch (const ETimedOutError&) {
            Close();
            throw;
        } catch (const ECanceledError&) {
            Close();
            throw;
        } catch (const ESocketError& e) {
            Close();
            // A kept connection the server dropped just as the request went out: the request
            // goes again, once, on a new connection. A reply begun is never asked for twice.
            const bool dropped = e.Code() == SocketCode::ConnectionReset || e.Code() == 10053 || e.Code() == 10058;
            if (reuse && dropped && !Canceled() && (headers_.Count() == 0 || headers_[0].isEmpty()))
                continue;
            throw;
        } catch (...) {
            Close();
            throw;
        }
        if (reuse && headers_[0].isEmpty() && PeerClosed() && !Canceled()) {
            // Closed by the server without a word: the same, found by the end of the stream.
            Close();
            continue;
        }
        return status_;
    }
}

void TagHTTP::ReceiveBody() {
    ActiveScope scope(this);
    if (Canceled())
        RaiseCancel();
    try {
        ReadReplyBody(status_);
    } catch (...) {
        Close();
        throw;
    }
    EndReply();
}

namespace {

// A body nobody keeps, read only to free the connection; more than `cap` bytes are not worth it.
class TDiscardSink final : public TBodySink {
public:
    explicit TDiscardSink(qint64 cap) : cap_(cap) {}
    bool Reset() override { return true; }
    bool LoadResume(const QString&, qint64) override { return false; }
    bool Write(const char*, qint64 size) override {
        size_ += size;
        return size_ <= cap_;
    }
    bool Seek(qint64) override { return true; }
    qint64 Position() const override { return size_; }
    qint64 Size() const override { return size_; }

private:
    qint64 cap_;
    qint64 size_ = 0;
};

constexpr qint64 kDrainLimit = 64 * 1024;
constexpr qint64 kDrainTimeOutMs = 2000;

} // namespace

void TagHTTP::SkipBody() {
    ActiveScope scope(this);
    const qint64 length = DecimalOf(headers_.FieldValue("Content-Length"));
    const bool chunked = headers_.FieldValue("Transfer-Encoding").toLower().contains("chunked");
    if (Bodyless() || !ReplyAllowsReuse() || (!chunked && length > kDrainLimit)) {
        EndReply();
        return;
    }
    // The body is no part of the item's outcome: its failure is no failure of the transfer, and
    // it is neither shown nor counted.
    const TmsErrorEvent onError = std::exchange(OnError, nullptr);
    const TmsProgressEvent onProgress = std::exchange(OnProgress, nullptr);
    const int timeOut = TimeOut();
    SetTimeOutMs(kDrainTimeOutMs);
    bool drained = false;
    try {
        TDiscardSink discard(kDrainLimit);
        if (chunked)
            ReadChunkedBody(discard);
        else
            ReadBody(discard, length);
        drained = true;
    } catch (...) {
    }
    OnError = onError;
    OnProgress = onProgress;
    SetTimeOut(timeOut);
    if (drained)
        EndReply();
    else
        Close();
}

bool TagHTTP::Bodyless() const {
    // These replies never carry a body, whatever their header says of a length (a "304" often
    // repeats the length of the unchanged resource); waiting for it would make them incomplete.
    return headRequest_ || (status_ >= 100 && status_ < 200) || status_ == 204 || status_ == 304;
}

bool TagHTTP::ReplyAllowsReuse() const {
    if (!fast_ || headers_.Count() == 0 || PeerClosed() || Canceled())
        return false;
    const QByteArray connection = headers_.FieldValue("Connection").toLower();
    if (connection.contains("close"))
        return false;
    if (!headers_[0].startsWith("HTTP/1.1") && !connection.contains("keep-alive"))
        return false;
    if (Bodyless())
        return true;
    // A body that ends with the connection leaves nothing to reuse.
    return headers_.FieldValue("Transfer-Encoding").toLower().contains("chunked") ||
           DecimalOf(headers_.FieldValue("Content-Length")) >= 0;
}

void TagHTTP::EndReply() {
    if (ReplyAllowsReuse() && HasSocket()) {
        keepAlive_ = true;
        // The request is over as if its connection had closed.
        if (OnClosed)
            OnClosed(this);
        return;
    }
    keepAlive_ = false;
    Close();
}

void TagHTTP::OpenTunnel() {
    // The server's port is always named: the proxy does not know which scheme the tunnel is for.
    const QByteArray server = origin_.contains(':') ? origin_ : origin_ + ":443";
    QByteArray request = "CONNECT " + server + " HTTP/1.0\r\nHost: " + server + "\r\n";
    if (!proxyUserName_.isEmpty()) {
        const QByteArray proxyCredentials = proxyUserName_ + ':' + proxyPassword_;
        request += ("Proxy-Authorization: Basic " + proxyCredentials.left(kMaxTarget).toBase64()).left(kMaxTarget);
        request += "\r\n";
    }
    request += "\r\n";
    // Line ends inside the address would add lines of their own to the request.
    if (server.contains('\r') || server.contains('\n') || server.contains('\0'))
        RaiseSocketError(SocketCode::InvalidUrl);
    SendStream(request);
    const int status = ReadHeader();
    if (status < 200 || status > 299)
        RaiseSocketError(SocketCode::TunnelRefused);
}

void TagHTTP::SendRequest(const QByteArray& method, const QByteArray* credentials) {
    if (OnSending)
        OnSending(this);
    QByteArray target;
    QByteArray host;
    if (!proxy_.isEmpty() && !secure_) {
        target = url_.left(kMaxTarget);
        if (!target.mid(7).contains('/'))
            target.append('/');
        host = UpTo(target.mid(7), '/');
    } else {
        target = path_.left(kMaxTarget);
        if (target.isEmpty())
            target = "/";
        host = origin_;
    }
    QByteArray request;
    request.reserve(512);
    // Line ends or zero bytes inside an address or a setting would split the request and let
    // the text inject lines of its own; they go out percent-encoded. Most lines hold none and
    // go out as they are.
    const auto line = [&request](const QByteArray& text) {
        const auto breaks = [](char c) { return c == '\r' || c == '\n' || c == '\0'; };
        if (std::none_of(text.begin(), text.end(), breaks)) {
            request.append(text);
        } else {
            for (const char c : text) {
                if (!breaks(c))
                    request.append(c);
                else
                    request.append(c == '\r' ? "%0D" : c == '\n' ? "%0A" : "%00");
            }
        }
        request.append("\r\n");
    };
    line(method.toUpper() + ' ' + target + (fast_ ? " HTTP/1.1" : " HTTP/1.0"));
    line("Host: " + host);
    if (credentials)
        line(("Authorization: Basic " + credentials->left(kMaxTarget).toBase64()).left(kMaxTarget));
    if (!proxyUserName_.isEmpty()) {
        const QByteArray proxyCredentials = proxyUserName_ + ':' + proxyPassword_;
        line(("Proxy-Authorization: Basic " + proxyCredentials.left(kMaxTarget).toBase64()).left(kMaxTarget));
    }
    line("Accept: */*");
    if (!userAgent_.isEmpty())
        line("User-Agent: " + userAgent_);
    if (range_ > 0)
        line((fast_ ? "Range: bytes=" : "Range:Bytes=") + QByteArray::number(range_) + '-');
    if (!ifModifiedSince_.isEmpty())
        line("If-Modified-Since: " + ifModifiedSince_);
    // A ranged request continues bytes of the resource itself, which a coded reply would not.
    if (fast_ && range_ <= 0)
        line("Accept-Encoding: gzip");
    if (!fast_)
        line("Connection: close");
    line(QByteArray());
    SendStream(request);
}

int TagHTTP::ReadHeader() {
    headers_.Clear();
    LineBudgetReset reset([this] { SetLineBudget(-1, 0); });
    SetLineBudget(headerLimit_, SocketCode::HeaderTooLarge);
    QByteArray text;
    do {
        ReadLine(text);
        headers_.Append(text);
    } while (!text.isEmpty());
    return StatusCodeOf(headers_[0]);
}

void TagHTTP::ReadReplyBody(int status) {
    bodyComplete_ = false;
    const QByteArray coding = fast_ ? headers_.FieldValue("Content-Encoding").trimmed().toLower() : QByteArray();
    decoded_ = coding == "gzip" || coding == "x-gzip" || coding == "deflate";
    // Only a partial reply continues the partial file; a server that ignored the range sends
    // the whole resource, which must start at offset 0.
    if (status == 206) {
        // A part is only of use at the offset asked for, of the resource's own bytes: anything
        // else (no range asked for, another offset, a coded part) would join unrelated bytes.
        const QByteArray contentRange = headers_.FieldValue("Content-Range");
        const qint64 start = contentRange.isEmpty() ? range_ : ContentRangeStart(contentRange);
        // Loading replaces the sink's content (the sink may be the partial file itself).
        // A mismatch leaves the partial file as it was, for a later attempt.
        if (range_ <= 0 || resumeFile_.isEmpty() || decoded_ || start != range_ ||
            !sink_->LoadResume(resumeFile_, range_))
            RaiseSocketError(SocketCode::ResumeMismatch);
    } else if (!sink_->Reset()) {
        RaiseSocketError(SocketCode::SinkFailed);
    }
    TBodySink* target = sink_;
    if (decoded_) {
        inflater_.Start(sink_);
        target = &inflater_;
    }
    if (Bodyless()) {
        // nothing to read
    } else if (headers_.FieldValue("Transfer-Encoding").toLower().contains("chunked")) {
        ReadChunkedBody(*target);
    } else {
        ReadBody(*target, DecimalOf(headers_.FieldValue("Content-Length")));
    }
    if (decoded_ && !Bodyless()) {
        // The framing may be whole while the coded stream is not (or is no stream at all).
        if (inflater_.Failed())
            RaiseSocketError(SocketCode::BadCoding);
        if (!inflater_.Ended())
            RaiseSocketError(SocketCode::BodyCutShort);
    }
    bodyComplete_ = true;
    sink_->Seek(0);
}

void TagHTTP::ReadChunkedBody(TBodySink& sink) {
    LineBudgetReset reset([this] {
        SetLineBudget(-1, 0);
        SetProgressBase(0, true);
    });
    qint64 total = 0;
    QByteArray line;
    for (;;) {
        SetLineBudget(kMaxChunkLine, SocketCode::BadChunk);
        ReadLine(line);
        if (line.isEmpty()) {
            SetLineBudget(kMaxChunkLine, SocketCode::BadChunk);
            ReadLine(line);
        }
        const qint64 size = ChunkSizeOf(line);
        if (size < 0) {
            // Either the reply stopped in the middle or the size line is not one: in both cases
            // the body is not whole.
            RaiseSocketError(line.isEmpty() && PeerClosed() ? SocketCode::BodyCutShort
                                                            : SocketCode::BadChunk);
        }
        if (size == 0)
            break;
        SetProgressBase(total, false);
        ReadBody(sink, size);
        total += size;
    }
    if (!fast_)
        return;
    // The connection carries the next reply: the end of this chunk's line, the trailer fields
    // and the empty line that ends them are read too, so that nothing of this reply is left.
    for (int fields = 0;; ++fields) {
        SetLineBudget(kMaxChunkLine, SocketCode::BadChunk);
        if (ReadLine(line) < 0 && line.isEmpty() && PeerClosed())
            return; // closed after the last chunk: the body is whole, the connection goes
        if (line.isEmpty() || fields > 100)
            return;
    }
}
