/*
 * Keeps the socket binding's loaded flag and checks each socket call by name against a fixed table
 * of the entry points the socket layer uses. Load only sets the flag; Require must pass before a
 * call goes ahead, so Startup and Cleanup both go through it.
 */
#include "net/TagWinsock.h"

#include "net/SocketErrors.h"

#include <cstring>

namespace {

// The entry points the socket layer calls.
constexpr const char* kFunctions[] = {
    "WSAStartup",
    "WSACleanup",
    "WSAGetLastError",
    "inet_addr",
    "WSAAsyncGetHostByName",
    "WSAAsyncGetServByName",
    "WSACancelAsyncRequest",
    "socket",
    "WSAAsyncSelect",
    "connect",
    "send",
    "recv",
    "htons",
    "WSAIsBlocking",
    "WSACancelBlockingCall",
    "closesocket",
};

} // namespace

void TagWinsock::Load() {
    loaded_ = true;
}

void TagWinsock::Require(const char* function) const {
    if (!loaded_)
        throw EWinsockDLLError(SocketErrorMessage(SocketCode::NotLoaded));
    for (const char* known : kFunctions) {
        if (std::strcmp(known, function) == 0)
            return;
    }
    // The message's "%s" placeholder takes the name that was not in the table.
    throw EWinsockDLLError(SocketErrorMessage(SocketCode::FunctionNotFound)
                               .replace(QStringLiteral("%s"), QString::fromLatin1(function)));
}

int TagWinsock::Startup(quint16 version) {
    Require("WSAStartup");
    // Version 1.1 is the one the layer is written for; anything newer than 2.2 is unknown.
    const int major = version & 0xff;
    if (major < 1 || major > 2)
        return 10092;
    return 0;
}

void TagWinsock::Cleanup() {
    // Cleanup on an unloaded binding does nothing instead of raising the not-loaded error.
    if (loaded_)
        Require("WSACleanup");
}
