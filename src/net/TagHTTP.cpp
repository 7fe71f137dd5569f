#include "net/TagHTTP.h"

#include "net/SocketErrors.h"
#include "platform/MessageSink.h"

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
    ResetFlags();
    Open();
    int status = -1;
    try {
        Connect();
        if (secure_) {
            if (!proxy_.isEmpty())
                OpenTunnel();
            StartTls(UpTo(origin_, ':'));
        }
        SendRequest(method, credentials);
        status = ReadHeader();
        if (withBody)
            ReadReplyBody(status);
    } catch (...) {
        Close();
        throw;
    }
    Close();
    return status;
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
    // Line ends or zero bytes inside an address or a setting would split the request and let
    // the text inject lines of its own; they go out percent-encoded.
    const auto line = [&request](QByteArray text) {
        text.replace('\r', "%0D").replace('\n', "%0A").replace('\0', QByteArrayLiteral("%00"));
        request.append(text);
        request.append("\r\n");
    };
    line(method.toUpper() + ' ' + target + " HTTP/1.0");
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
        line("Range:Bytes=" + QByteArray::number(range_) + '-');
    if (!ifModifiedSince_.isEmpty())
        line("If-Modified-Since: " + ifModifiedSince_);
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
    // Only a partial reply continues the partial file; a server that ignored the range sends
    // the whole resource, which must start at offset 0.
    if (range_ > 0 && status == 206 && !resumeFile_.isEmpty()) {
        const QByteArray contentRange = headers_.FieldValue("Content-Range");
        const qint64 start = contentRange.isEmpty() ? range_ : ContentRangeStart(contentRange);
        // Loading replaces the sink's content (the sink may be the partial file itself).
        // A mismatch leaves the partial file as it was, for a later attempt.
        if (start != range_ || !sink_->LoadResume(resumeFile_, range_))
            RaiseSocketError(SocketCode::ResumeMismatch);
    } else if (!sink_->Reset()) {
        RaiseSocketError(SocketCode::SinkFailed);
    }
    // These replies never carry a body, whatever their header says of a length (a "304" often
    // repeats the length of the unchanged resource); waiting for it would make them incomplete.
    const bool bodyless = (status >= 100 && status < 200) || status == 204 || status == 304;
    if (bodyless) {
        // nothing to read
    } else if (headers_.FieldValue("Transfer-Encoding").toLower().contains("chunked")) {
        ReadChunkedBody();
    } else {
        ReadBody(*sink_, DecimalOf(headers_.FieldValue("Content-Length")));
    }
    bodyComplete_ = true;
    sink_->Seek(0);
}

void TagHTTP::ReadChunkedBody() {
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
            return;
        SetProgressBase(total, false);
        ReadBody(*sink_, size);
        total += size;
    }
}
