#pragma once

#include <QByteArray>
#include <QtGlobal>

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;

// The secure layer of one connection, over a non-blocking socket the caller owns and waits on.
// Each call goes as far as it can without blocking and says what it waits for; the caller polls
// the socket for that and calls again. The peer's certificate is checked during the handshake
// against the context's authorities and against `host` (a name, or an IPv4 address).
class TTlsSession {
public:
    enum Step { Done, WantRead, WantWrite, Closed, Failed };

    TTlsSession(SSL_CTX* context, int fd, const QByteArray& host);
    ~TTlsSession();
    TTlsSession(const TTlsSession&) = delete;
    TTlsSession& operator=(const TTlsSession&) = delete;

    Step Handshake();
    // Decrypted bytes into `buffer` (*got of them when Done); Closed at the end of the stream.
    Step Read(char* buffer, qint64 max, qint64* got);
    // Some of `data` (*sent bytes of it when Done). After a Want, call again with the same bytes.
    Step Write(const char* data, qint64 size, qint64* sent);
    // Decrypted or received bytes wait inside the layer: the socket may show nothing to read.
    bool Pending() const;
    // After Failed: the socket layer's code of what went wrong (a certificate check, a socket
    // error, or a failed secure exchange).
    int FailureCode() const { return failure_; }

    // The socket layer's code for an OpenSSL certificate check result (0 for none).
    static int CertificateCode(long verifyResult);

private:
    Step Outcome(int ret);

    SSL* ssl_ = nullptr;
    int fd_ = -1;
    int failure_ = 0;
    int lastErrno_ = 0;
    friend struct TTlsSocketBio;
};
