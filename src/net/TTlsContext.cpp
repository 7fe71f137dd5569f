#include "net/TTlsContext.h"

#include "net/OpenSslLibrary.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <cstdlib>

TTlsContext::TTlsContext(const QString& extraAuthorities) : extraAuthorities_(extraAuthorities) {}

SSL_CTX* TTlsContext::Context() const {
    std::call_once(loaded_, [this] { Load(); });
    return ctx_;
}

const QString& TTlsContext::Error() const {
    std::call_once(loaded_, [this] { Load(); });
    return error_;
}

void TTlsContext::Load() const {
    if (!OpenSslLibrary::Available()) {
        error_ = QStringLiteral("Cannot load OpenSSL: ") + OpenSslLibrary::LoadError();
        return;
    }
    ctx_ = SSL_CTX_new(TLS_client_method());
    if (!ctx_) {
        error_ = QStringLiteral("Secure connections are not available");
        return;
    }
    // Nothing older than TLS 1.2: the older versions have known breaks.
    SSL_CTX_set_min_proto_version(ctx_, TLS1_2_VERSION);
    SSL_CTX_set_verify(ctx_, SSL_VERIFY_PEER, nullptr);
    // Many servers close without the closing alert; the body's own length tells whether it is
    // whole, as it does on a plain connection.
    SSL_CTX_set_options(ctx_, SSL_OP_IGNORE_UNEXPECTED_EOF);
    SSL_CTX_set_mode(ctx_, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    if (SSL_CTX_set_default_verify_paths(ctx_) != 1)
        error_ = QStringLiteral("The system's certificate authorities cannot be read");
    if (!extraAuthorities_.isEmpty() &&
        SSL_CTX_load_verify_locations(ctx_, extraAuthorities_.toLocal8Bit().constData(), nullptr) != 1)
        error_ = QStringLiteral("Cannot read the certificate authorities of ") + extraAuthorities_;
    ERR_clear_error();
}

TTlsContext::~TTlsContext() {
    // A context no connection used never loaded the library, and must not load it now.
    if (ctx_)
        SSL_CTX_free(ctx_);
}

std::shared_ptr<TTlsContext> TTlsContext::FromEnvironment() {
    const char* extra = std::getenv(kTestAuthoritiesVariable);
    return std::make_shared<TTlsContext>(extra ? QString::fromLocal8Bit(extra) : QString());
}
