/*
 * Opens the secure library once, on the first query, and keeps either its handle or the reason it
 * failed for the rest of the run. Available, LoadError and Symbol all read that one cached result,
 * so a failed load is never retried. Each forwarding function defined below asks Symbol for its
 * real counterpart on its own first call and keeps the answer, so a missing library or name costs
 * one lookup per function, not one per call.
 */
#include "net/OpenSslLibrary.h"

#include "platform/MissingResult.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include <dlfcn.h>

// This file is compiled with hidden visibility: the functions below stand in for OpenSSL's
// inside this program only, and are never offered to libraries that link OpenSSL themselves.

namespace {

// The result of the one load attempt: a non-null handle with an empty error, or a null handle with
// the text explaining why.
struct Loaded {
    void* handle = nullptr;
    QString error;
};

const Loaded& Library() {
    // A function-local static is initialized exactly once even when several threads make their
    // first call together, so simultaneous first secure connections share a single dlopen.
    static const Loaded loaded = [] {
        // RTLD_NOW makes dlopen resolve the library's own references at once, so a broken install
        // fails here rather than inside a later call; RTLD_LOCAL keeps its names out of the global
        // lookup space.
        Loaded l;
        // libssl brings the libcrypto it was built with; looking a name up in libssl's handle
        // searches both.
        l.handle = ::dlopen(TARVIK_LIBSSL_SONAME, RTLD_NOW | RTLD_LOCAL);
        if (!l.handle) {
            const char* why = ::dlerror();
            // dlerror can return null when no error is pending; the library's soname then stands
            // as the only reason given.
            l.error = QString::fromLocal8Bit(why ? why : TARVIK_LIBSSL_SONAME);
        }
        return l;
    }();
    // Returned by reference: the static lives until the program exits, so callers may keep the
    // reference.
    return loaded;
}

} // namespace

bool OpenSslLibrary::Available() {
    return Library().handle != nullptr;
}

QString OpenSslLibrary::LoadError() {
    return Library().error;
}

// Null both when the library failed to load and when dlsym cannot find the name, so a caller
// cannot tell the two apart from this result alone.
void* OpenSslLibrary::Symbol(const char* name) {
    void* handle = Library().handle;
    return handle ? ::dlsym(handle, name) : nullptr;
}

// Each function resolves its real counterpart once; the lookup is thread-safe as a static.
#define TARVIK_SSL_FORWARD(ret, name, params, args)                                                          \
    ret name params {                                                                                        \
        static const auto real = reinterpret_cast<ret(*) params>(OpenSslLibrary::Symbol(#name));             \
        if (!real)                                                                                           \
            return MissingResult<ret>();                                                                     \
        return real args;                                                                                    \
    }

// libcrypto
TARVIK_SSL_FORWARD(void, ERR_clear_error, (void), ())
TARVIK_SSL_FORWARD(void, BIO_clear_flags, (BIO * b, int flags), (b, flags))
TARVIK_SSL_FORWARD(void*, BIO_get_data, (BIO * b), (b))
TARVIK_SSL_FORWARD(int, BIO_get_new_index, (void), ())
TARVIK_SSL_FORWARD(BIO_METHOD*, BIO_meth_new, (int type, const char* name), (type, name))
TARVIK_SSL_FORWARD(int, BIO_meth_set_ctrl, (BIO_METHOD * m, long (*ctrl)(BIO*, int, long, void*)), (m, ctrl))
TARVIK_SSL_FORWARD(int, BIO_meth_set_read, (BIO_METHOD * m, int (*read)(BIO*, char*, int)), (m, read))
TARVIK_SSL_FORWARD(int, BIO_meth_set_write, (BIO_METHOD * m, int (*write)(BIO*, const char*, int)),
                   (m, write))
TARVIK_SSL_FORWARD(BIO*, BIO_new, (const BIO_METHOD* type), (type))
TARVIK_SSL_FORWARD(void, BIO_set_data, (BIO * b, void* data), (b, data))
TARVIK_SSL_FORWARD(void, BIO_set_flags, (BIO * b, int flags), (b, flags))
TARVIK_SSL_FORWARD(void, BIO_set_init, (BIO * b, int init), (b, init))
TARVIK_SSL_FORWARD(int, X509_VERIFY_PARAM_set1_ip_asc, (X509_VERIFY_PARAM * param, const char* ip),
                   (param, ip))
TARVIK_SSL_FORWARD(void, X509_VERIFY_PARAM_set_hostflags, (X509_VERIFY_PARAM * param, unsigned int flags),
                   (param, flags))

// libssl
TARVIK_SSL_FORWARD(const SSL_METHOD*, TLS_client_method, (void), ())
TARVIK_SSL_FORWARD(SSL_CTX*, SSL_CTX_new, (const SSL_METHOD* method), (method))
TARVIK_SSL_FORWARD(void, SSL_CTX_free, (SSL_CTX * ctx), (ctx))
TARVIK_SSL_FORWARD(long, SSL_CTX_ctrl, (SSL_CTX * ctx, int cmd, long larg, void* parg),
                   (ctx, cmd, larg, parg))
TARVIK_SSL_FORWARD(int, SSL_CTX_load_verify_locations, (SSL_CTX * ctx, const char* file, const char* path),
                   (ctx, file, path))
TARVIK_SSL_FORWARD(int, SSL_CTX_set_default_verify_paths, (SSL_CTX * ctx), (ctx))
TARVIK_SSL_FORWARD(uint64_t, SSL_CTX_set_options, (SSL_CTX * ctx, uint64_t options), (ctx, options))
TARVIK_SSL_FORWARD(void, SSL_CTX_set_verify, (SSL_CTX * ctx, int mode, SSL_verify_cb callback),
                   (ctx, mode, callback))
TARVIK_SSL_FORWARD(SSL*, SSL_new, (SSL_CTX * ctx), (ctx))
TARVIK_SSL_FORWARD(void, SSL_free, (SSL * ssl), (ssl))
TARVIK_SSL_FORWARD(long, SSL_ctrl, (SSL * ssl, int cmd, long larg, void* parg), (ssl, cmd, larg, parg))
TARVIK_SSL_FORWARD(int, SSL_do_handshake, (SSL * ssl), (ssl))
TARVIK_SSL_FORWARD(X509_VERIFY_PARAM*, SSL_get0_param, (SSL * ssl), (ssl))
TARVIK_SSL_FORWARD(int, SSL_get_error, (const SSL* ssl, int ret), (ssl, ret))
TARVIK_SSL_FORWARD(long, SSL_get_verify_result, (const SSL* ssl), (ssl))
TARVIK_SSL_FORWARD(int, SSL_has_pending, (const SSL* ssl), (ssl))
TARVIK_SSL_FORWARD(int, SSL_is_init_finished, (const SSL* ssl), (ssl))
TARVIK_SSL_FORWARD(int, SSL_read_ex, (SSL * ssl, void* buffer, size_t size, size_t* got),
                   (ssl, buffer, size, got))
TARVIK_SSL_FORWARD(int, SSL_set1_host, (SSL * ssl, const char* host), (ssl, host))
TARVIK_SSL_FORWARD(void, SSL_set_bio, (SSL * ssl, BIO* rbio, BIO* wbio), (ssl, rbio, wbio))
TARVIK_SSL_FORWARD(void, SSL_set_connect_state, (SSL * ssl), (ssl))
TARVIK_SSL_FORWARD(int, SSL_write_ex, (SSL * ssl, const void* data, size_t size, size_t* sent),
                   (ssl, data, size, sent))
