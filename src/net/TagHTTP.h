#pragma once

#include "net/TInflatingBodySink.h"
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
//
// With the fast protocol on, requests go out as HTTP/1.1 and the connection stays open after a
// reply whose end is known (Content-Length, chunks or no body) for the next request to the same
// server; a server that says "close", a connection found closed, an error or a time-out opens a
// new one. Such a request asks for gzip bodies, and they are decoded before they reach the sink.
// GetHeader then lets the caller look at the reply before it takes the body (ReceiveBody) or
// ends it unread (SkipBody).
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

    // HTTP/1.1, persistent connections and decoded gzip bodies; off: HTTP/1.0 as above.
    void SetFastProtocol(bool on);
    bool FastProtocol() const { return fast_; }
    // Whether a connection is open and kept for the next request.
    bool KeepsConnection() const { return keepAlive_ && HasSocket(); }
    // Whether the body of the last reply came coded (gzip) and was decoded.
    bool BodyDecoded() const { return decoded_; }

    // A GET in two steps: the request and its reply header (the status code is returned), then
    // either ReceiveBody or SkipBody, before the next request.
    int GetHeader() { return Begin("GET", nullptr); }
    int GetHeader(const QByteArray& userName, const QByteArray& password);
    // Reads the body of the reply GetHeader returned into the sink.
    void ReceiveBody();
    // Ends the reply without keeping its body: a short one is read and dropped so that the
    // connection can carry the next request, a long or endless one closes the connection.
    void SkipBody();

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
    int Begin(const QByteArray& method, const QByteArray* credentials);
    // After a reply read to its end: keeps the connection when the reply allows it, else closes.
    void EndReply();
    // Whether the reply just read lets its connection carry another request.
    bool ReplyAllowsReuse() const;
    bool Bodyless() const;
    void SendRequest(const QByteArray& method, const QByteArray* credentials);
    int ReadHeader();
    // Through a proxy: asks it for a tunnel to the server, which the secure layer then uses.
    void OpenTunnel();
    void ReadReplyBody(int status);
    void ReadChunkedBody(TBodySink& sink);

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
    bool fast_ = false;
    bool keepAlive_ = false;     // the open connection may carry the next request
    QByteArray connectedTo_;     // the server the open connection goes to
    bool headRequest_ = false;   // the reply answers a HEAD: it has no body
    int status_ = -1;            // the status code of the reply whose body is pending
    bool decoded_ = false;
    TInflatingBodySink inflater_;
    std::atomic<int> finished_{0};
};
