#pragma once

#include <QString>
#include <exception>
#include <string>

// Errors of the socket layer and the HTTP client. Every one carries the text the user sees (a
// slot's status, an item's result); socket errors also carry the Winsock-style code.
class ENetError : public std::exception {
public:
    explicit ENetError(QString message) : message_(std::move(message)), what_(message_.toStdString()) {}
    const QString& Message() const { return message_; }
    const char* what() const noexcept override { return what_.c_str(); }

private:
    QString message_;
    std::string what_;
};

class ESocketError : public ENetError {
public:
    ESocketError(int code, QString message) : ENetError(std::move(message)), code_(code) {}
    int Code() const { return code_; }

private:
    int code_;
};

// The reply ended before the body was whole (short Content-Length body, cut or malformed chunks).
// The bytes that did arrive are in the body sink; the transfer can be resumed, never counted done.
class EIncompleteError : public ESocketError {
public:
    using ESocketError::ESocketError;
};

class ETimedOutError : public ENetError {
public:
    using ENetError::ENetError;
};

class ECanceledError : public ENetError {
public:
    using ENetError::ENetError;
};

class EWinsockDLLError : public ENetError {
public:
    using ENetError::ENetError;
};

// Codes of the layer itself; the platform's codes are the Winsock numbers (10000 and up).
namespace SocketCode {
constexpr int TimedOut = 57000;
constexpr int Canceled = 57001;
constexpr int ServerRequired = 57002;
constexpr int InvalidVersion = 57003;
constexpr int ResolveFailed = 57004;
constexpr int ServiceRequired = 57005;
constexpr int ProxyPortRequired = 57006;
constexpr int InvalidUrl = 57007;
constexpr int NotConnected = 57008;
constexpr int FunctionNotFound = 57010;
constexpr int NotLoaded = 57011;
constexpr int LibraryNotFound = 57012;
// Limits that keep a misbehaving server from holding a connection or losing data silently.
constexpr int HeaderTooLarge = 57020;
constexpr int BodyCutShort = 57021;
constexpr int BadChunk = 57022;
constexpr int DeadlineExceeded = 57023;
constexpr int TooSlow = 57024;
constexpr int ResumeMismatch = 57025;
constexpr int SinkFailed = 57026;
constexpr int BadCoding = 57027;
// Secure connections: the server's certificate failed its check, or the secure exchange did.
constexpr int CertificateExpired = 57030;
constexpr int CertificateNotYetValid = 57031;
constexpr int CertificateWrongHost = 57032;
constexpr int CertificateUnknownIssuer = 57033;
constexpr int CertificateInvalid = 57034;
constexpr int SecureFailed = 57035;
constexpr int TunnelRefused = 57036;
constexpr int SecureOff = 57037;
constexpr int SecureLibraryMissing = 57038;

constexpr int WouldBlock = 10035;
constexpr int ConnectionReset = 10054;
} // namespace SocketCode

// Whether `code` is one of a secure connection's own failures.
bool IsSecureFailure(int code);

// The message of a code; "Error #" and the number for a code without one.
QString SocketErrorMessage(int code);

// Winsock numbers for the POSIX errno and getaddrinfo codes the layer meets.
int WinsockCodeFromErrno(int err);
int WinsockCodeFromEai(int eaiCode, int savedErrno = 0);
