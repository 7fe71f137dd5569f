/*
 * Runs a TLS client session over an existing socket descriptor. OpenSSL reads and writes through
 * TTlsSocketBio, which calls recv and send on fd_ and keeps the last socket errno in the session.
 * Handshake, Read and Write each return a Step: WantRead and WantWrite tell the caller to wait on
 * the socket and repeat the same call, while Outcome turns any other failure into a socket code in
 * failure_. The session must stay at one address while ssl_ lives, because the BIO holds a pointer
 * to it.
 */
#include "net/TTlsSession.h"

#include "net/OpenSslLibrary.h"
#include "net/SocketErrors.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <cerrno>
#include <sys/socket.h>

// The transport under OpenSSL: the connection's own descriptor, read and written with the same
// calls as a plain connection (a write to a closed peer fails instead of raising SIGPIPE).
struct TTlsSocketBio {
    // The session pointer was stored on the BIO by the constructor.
    static TTlsSession* Session(BIO* bio) { return static_cast<TTlsSession*>(BIO_get_data(bio)); }
    static int Fd(BIO* bio) { return Session(bio)->fd_; }

    static int Write(BIO* bio, const char* data, int size) {
        BIO_clear_retry_flags(bio);
        const ssize_t n = ::send(Fd(bio), data, size_t(size), MSG_NOSIGNAL);
        if (n >= 0)
            return int(n);
        const int err = errno;
        // A socket that would block sets the retry flag, which SSL_get_error reports as WantRead
        // or WantWrite; any other error is kept for Outcome to map.
        if (err == EAGAIN || err == EWOULDBLOCK || err == EINTR)
            BIO_set_retry_write(bio);
        else
            Session(bio)->lastErrno_ = err;
        return -1;
    }

    static int Read(BIO* bio, char* buffer, int size) {
        BIO_clear_retry_flags(bio);
        const ssize_t n = ::recv(Fd(bio), buffer, size_t(size), 0);
        // 0 from recv is passed on unchanged, and OpenSSL takes it as the peer's end of stream.
        if (n >= 0)
            return int(n);
        const int err = errno;
        if (err == EAGAIN || err == EWOULDBLOCK || err == EINTR)
            BIO_set_retry_read(bio);
        else
            Session(bio)->lastErrno_ = err;
        return -1;
    }

    static long Control(BIO*, int command, long, void*) {
        // Nothing is buffered between OpenSSL and the socket, so a flush always succeeds; every
        // other control command is answered with 0.
        return command == BIO_CTRL_FLUSH ? 1 : 0;
    }

    static const BIO_METHOD* Method() {
        // The method is made once per process on first use and shared by every session.
        static BIO_METHOD* method = [] {
            BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "tarvik socket");
            BIO_meth_set_write(m, Write);
            BIO_meth_set_read(m, Read);
            BIO_meth_set_ctrl(m, Control);
            return m;
        }();
        return method;
    }
};

TTlsSession::TTlsSession(SSL_CTX* context, int fd, const QByteArray& host) : fd_(fd) {
    // A null context yields no session, and failure_ then separates a library that is missing from
    // any other failure.
    ssl_ = context ? SSL_new(context) : nullptr;
    if (!ssl_) {
        failure_ = OpenSslLibrary::Available() ? SocketCode::SecureFailed : SocketCode::SecureLibraryMissing;
        return;
    }
    BIO* bio = BIO_new(TTlsSocketBio::Method());
    BIO_set_data(bio, this);
    BIO_set_init(bio, 1);
    // One BIO serves both directions, and SSL_free releases it together with the session.
    SSL_set_bio(ssl_, bio, bio);
    X509_VERIFY_PARAM* param = SSL_get0_param(ssl_);
    in_addr address{};
    // An IPv4 literal is checked against the certificate's IP entries, and no server name is sent.
    if (inet_pton(AF_INET, host.constData(), &address) == 1) {
        X509_VERIFY_PARAM_set1_ip_asc(param, host.constData());
    } else {
        // The name goes to the server (it may serve several sites) and is what the certificate
        // must name; a "*." entry stands for one label only.
        SSL_set_tlsext_host_name(ssl_, host.constData());
        X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
        SSL_set1_host(ssl_, host.constData());
    }
    // Sets the client role, so the first Handshake starts the exchange.
    SSL_set_connect_state(ssl_);
}

TTlsSession::~TTlsSession() {
    if (ssl_)
        SSL_free(ssl_);
}

int TTlsSession::CertificateCode(long verifyResult) {
    switch (verifyResult) {
    case X509_V_OK:
        return 0;
    case X509_V_ERR_CERT_HAS_EXPIRED:
    case X509_V_ERR_CRL_HAS_EXPIRED:
        return SocketCode::CertificateExpired;
    case X509_V_ERR_CERT_NOT_YET_VALID:
        return SocketCode::CertificateNotYetValid;
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH:
        return SocketCode::CertificateWrongHost;
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
    case X509_V_ERR_CERT_UNTRUSTED:
        return SocketCode::CertificateUnknownIssuer;
    default:
        return SocketCode::CertificateInvalid;
    }
}

TTlsSession::Step TTlsSession::Outcome(int ret) {
    const int error = SSL_get_error(ssl_, ret);
    switch (error) {
    case SSL_ERROR_WANT_READ:
        return WantRead;
    case SSL_ERROR_WANT_WRITE:
        return WantWrite;
    case SSL_ERROR_ZERO_RETURN:
        return Closed;
    default:
        break;
    }
    // During the handshake a failed certificate check is reported first, ahead of any socket error
    // that came with it.
    const long verify = SSL_get_verify_result(ssl_);
    if (!SSL_is_init_finished(ssl_) && verify != X509_V_OK)
        failure_ = CertificateCode(verify);
    else if (lastErrno_ != 0)
        failure_ = WinsockCodeFromErrno(lastErrno_);
    else if (error == SSL_ERROR_SYSCALL && SSL_is_init_finished(ssl_))
        return Closed; // the peer closed the connection without a word
    else
        failure_ = SocketCode::SecureFailed;
    // The error queue is left empty for the next call on this thread.
    ERR_clear_error();
    return Failed;
}

TTlsSession::Step TTlsSession::Handshake() {
    if (!ssl_)
        return Failed;
    // SSL_get_error reads this thread's error queue, so the queue is cleared before each call.
    ERR_clear_error();
    const int ret = SSL_do_handshake(ssl_);
    return ret == 1 ? Done : Outcome(ret);
}

TTlsSession::Step TTlsSession::Read(char* buffer, qint64 max, qint64* got) {
    ERR_clear_error();
    size_t n = 0;
    const int ret = SSL_read_ex(ssl_, buffer, size_t(max), &n);
    *got = qint64(n);
    return ret == 1 ? Done : Outcome(ret);
}

TTlsSession::Step TTlsSession::Write(const char* data, qint64 size, qint64* sent) {
    ERR_clear_error();
    size_t n = 0;
    const int ret = SSL_write_ex(ssl_, data, size_t(size), &n);
    *sent = qint64(n);
    return ret == 1 ? Done : Outcome(ret);
}

bool TTlsSession::Pending() const {
    // Decoded bytes already held inside OpenSSL do not make the socket readable, so they must be
    // read before a wait in poll.
    return ssl_ && SSL_has_pending(ssl_) == 1;
}
