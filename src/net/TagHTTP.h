#pragma once

#include "net/TMemoryBodySink.h"
#include "net/TagSocket.h"
#include "net/TmsHeaders.h"

#include <QByteArray>
#include <QString>
#include <atomic>

class MessageSink;

// The HTTP/1.0 client: one request per connection ("Connection: close"), GET or HEAD, anonymous
// or with Basic authorisation, directly or through a proxy, with an optional resume offset
// (Range) and an optional conditional date (IfModifiedSince). The reply header lands in Headers;
// a GET body streams into the body sink: by default one in memory (Body()), for downloads a file
// sink so that memory stays flat whatever the size. A body that ends early (short of its
// Content-Length, cut or malformed chunks) raises EIncompleteError and BodyComplete() stays false.
class TagHTTP : public TagSocket {
public:
    // The longest request target and authorisation line sent; the cap on a whole reply header.
    static constexpr int kMaxTarget = 255;
    static constexpr qint64 kDefaultHeaderLimit = 256 * 1024;
    static constexpr qint64 kMaxChunkLine = 4096;

    // `messages` shows the rejection of an address that is not http (none: nothing is shown).
    explicit TagHTTP(TagWinsock* winsock = nullptr, std::shared_ptr<THostResolver> resolver = {},
                     MessageSink* messages = nullptr);

    const QByteArray& URL() const { return url_; }
    // Raises ESocketError "Invalid URL" (after the message) for an address without "http://"
    // (or "https://" when secure sites are allowed).
    void SetURL(const QByteArray& url);
    // Whether "https://" addresses are fetched (over TLS, through a proxy by a tunnel); off by default.
    bool SecureAllowed() const { return secureAllowed_; }
    void SetSecureAllowed(bool allowed) { secureAllowed_ = allowed; }
    // Whether the address set is an "https://" one.
    bool SecureURL() const { return secure_; }
    const QByteArray& Proxy() const { return proxy_; }
    // "host:port" or empty; raises ESocketError "Proxy port is required" without a colon.
    void SetProxy(const QByteArray& proxy);
    const QByteArray& ProxyUserName() const { return proxyUserName_; }
    void SetProxyUserName(const QByteArray& name) { proxyUserName_ = name; }
    const QByteArray& ProxyPassword() const { return proxyPassword_; }
    void SetProxyPassword(const QByteArray& password) { proxyPassword_ = password; }
    const QByteArray& Path() const { return path_; }
    qint64 Range() const { return range_; }
    void SetRange(qint64 offset) { range_ = offset; }
    const QByteArray& IfModifiedSince() const { return ifModifiedSince_; }
    void SetIfModifiedSince(const QByteArray& date) { ifModifiedSince_ = date; }
    const QByteArray& UserAgent() const { return userAgent_; }
    void SetUserAgent(const QByteArray& agent) { userAgent_ = agent; }
    // The partial file a ranged body continues: its first Range bytes come before the reply body
    // when the reply is "206" (any other reply carries the whole resource and starts afresh).
    const QString& ResumeFile() const { return resumeFile_; }
    void SetResumeFile(const QString& file) { resumeFile_ = file; }
    void SetHeaderLimit(qint64 bytes) { headerLimit_ = bytes; }

    TNotifyEvent OnSending;

    const TmsHeaders& Headers() const { return headers_; }
    // The sink GET bodies go to; none restores the client's own memory sink.
    void SetBodySink(TBodySink* sink) { sink_ = sink ? sink : &memoryBody_; }
    TBodySink& BodySink() const { return *sink_; }
    // The body of the last GET when the memory sink is in use.
    const QByteArray& Body() const { return memoryBody_.Data(); }
    void ClearBody() { sink_->Reset(); }
    // Whether the last GET received its whole body.
    bool BodyComplete() const { return bodyComplete_; }

    // The transfer's finished mark: 0 while a transfer thread works with this client, 1 once it
    // has ended (whatever the outcome); written by that thread, read by the dispatcher.
    int Finished() const { return finished_; }
    void SetFinished(int mark) { finished_ = mark; }

    int Get() { return Request("GET", nullptr, true); }
    int Head() { return Request("HEAD", nullptr, false); }
    int Get(const QByteArray& userName, const QByteArray& password);
    int Head(const QByteArray& userName, const QByteArray& password);

    // The second space-separated word of a status line as a number, -1 when there is none.
    static int StatusCodeOf(const QByteArray& statusLine);
    // A chunk-size line as a number; -1 when it is not one.
    static qint64 ChunkSizeOf(const QByteArray& line);

private:
    int Request(const QByteArray& method, const QByteArray* credentials, bool withBody);
    void SendRequest(const QByteArray& method, const QByteArray* credentials);
    int ReadHeader();
    // Through a proxy: asks it for a tunnel to the server, which the secure layer then uses.
    void OpenTunnel();
    void ReadReplyBody(int status);
    void ReadChunkedBody();

    MessageSink* messages_;
    QByteArray url_;
    QString resumeFile_;
    TmsHeaders headers_;
    TMemoryBodySink memoryBody_;
    TBodySink* sink_ = &memoryBody_;
    QByteArray proxy_;
    QByteArray proxyUserName_;
    QByteArray proxyPassword_;
    qint64 range_ = 0;
    QByteArray ifModifiedSince_;
    QByteArray userAgent_;
    QByteArray path_;
    QByteArray origin_; // the server of the address, "host" or "host:port"
    bool secureAllowed_ = false;
    bool secure_ = false;
    qint64 headerLimit_ = kDefaultHeaderLimit;
    bool bodyComplete_ = false;
    std::atomic<int> finished_{0};
};
