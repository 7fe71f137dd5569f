#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

typedef struct ssl_ctx_st SSL_CTX;

// What secure connections are checked against: the system's trusted certificate authorities
// (the ca-certificates store), and optionally one more file of authorities. Made once and shared
// by every connection of a process; OpenSSL's context is safe to share between threads.
class TTlsContext {
public:
    // The system's authorities, plus those of `extraAuthorities` (a PEM file) when it is given.
    // A file that cannot be read leaves Error() set; connections then fail their checks.
    explicit TTlsContext(const QString& extraAuthorities = QString());
    ~TTlsContext();
    TTlsContext(const TTlsContext&) = delete;
    TTlsContext& operator=(const TTlsContext&) = delete;

    SSL_CTX* Context() const { return ctx_; }
    const QString& Error() const { return error_; }

    // The context of a program: the system's authorities, and for the test suite only, the
    // authorities of the PEM file named by the environment variable kTestAuthoritiesVariable
    // (its tests make their own authority and servers; no user setting reads it).
    static std::shared_ptr<TTlsContext> FromEnvironment();
    static constexpr const char* kTestAuthoritiesVariable = "TARVIK_TEST_CA_FILE";

private:
    SSL_CTX* ctx_ = nullptr;
    QString error_;
};
