#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <mutex>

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

    // The authorities are read on the first secure connection, not when the context is made:
    // reading the system's store costs a run that never meets https several megabytes.
    SSL_CTX* Context() const;
    const QString& Error() const;

    // The context of a program: the system's authorities, and for the test suite only, the
    // authorities of the PEM file named by the environment variable kTestAuthoritiesVariable
    // (its tests make their own authority and servers; no user setting reads it).
    static std::shared_ptr<TTlsContext> FromEnvironment();
    static constexpr const char* kTestAuthoritiesVariable = "TARVIK_TEST_CA_FILE";

private:
    void Load() const;

    QString extraAuthorities_;
    mutable std::once_flag loaded_;
    mutable SSL_CTX* ctx_ = nullptr;
    mutable QString error_;
};
