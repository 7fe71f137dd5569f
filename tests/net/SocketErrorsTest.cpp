#include "net/SocketErrors.h"
#include "net/TagWinsock.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <netdb.h>

namespace {

TEST(SocketErrors, MessagesOfBothTables) {
    const struct {
        int code;
        const char* message;
    } cases[] = {
        {57000, "Operation timed out"},
        {57001, "Operation has been canceled"},
        {57002, "Server property is required"},
        {57004, "Error resolving remote host"},
        {57006, "Proxy port is required"},
        {57007, "Invalid URL"},
        {57008, "You have to connect to the server first"},
        {57012, "Winsock not found"},
        {10000, "[0] No Error"},
        {10013, "[10013] Permission denied."},
        {10054, "[10054] Connection reset by peer"},
        {10058, "[10058] Can't send after socket shutdown"},
        {10061, "[10061] Connection refused"},
        {10065, "[10065] No Route to Host"},
        {11001, "[11001] Host not found"},
        {11003, "[11003] Non-Recoverable errors: FORMERR, REFUSED, NOTIMP"},
        {11004, "[11004] Valid name, no data record of requested type"},
        // Codes without a message.
        {57009, "Error #57009"},
        {10001, "Error #10001"},
        {0, "Error #0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SocketErrorMessage(c.code), QString::fromLatin1(c.message)) << c.code;
}

TEST(SocketErrors, PosixCodesMapToWinsockNumbers) {
    const struct {
        int err;
        int code;
    } errnos[] = {
        {ECONNREFUSED, 10061}, {ECONNRESET, 10054},   {EPIPE, 10054},        {ETIMEDOUT, 10060},
        {ENETUNREACH, 10051},  {EHOSTUNREACH, 10065}, {EAGAIN, 10035},       {EINPROGRESS, 10036},
        {EADDRINUSE, 10048},   {ENOTCONN, 10057},     {ECONNABORTED, 10053}, {0, 0},
    };
    for (const auto& c : errnos)
        EXPECT_EQ(WinsockCodeFromErrno(c.err), c.code) << c.err;

    const struct {
        int eai;
        int code;
    } eais[] = {
        {EAI_NONAME, 11001}, {EAI_AGAIN, 11002}, {EAI_FAIL, 11003}, {EAI_NODATA, 11004}, {0, 0},
    };
    for (const auto& c : eais)
        EXPECT_EQ(WinsockCodeFromEai(c.eai), c.code) << c.eai;
    EXPECT_EQ(WinsockCodeFromEai(EAI_SYSTEM, ECONNREFUSED), 10061);
}

TEST(TagWinsock, CallsFailUntilLoaded) {
    TagWinsock winsock;
    EXPECT_FALSE(winsock.IsLoaded());
    try {
        winsock.Require("socket");
        FAIL() << "no error while not loaded";
    } catch (const EWinsockDLLError& e) {
        EXPECT_EQ(e.Message(), "Winsock is not loaded");
    }
    winsock.Load();
    EXPECT_NO_THROW(winsock.Require("socket"));
    EXPECT_EQ(winsock.Startup(257), 0);
    try {
        winsock.Require("WSAConnectByName");
        FAIL() << "no error for an unknown entry point";
    } catch (const EWinsockDLLError& e) {
        EXPECT_EQ(e.Message(), "Function WSAConnectByName not found");
    }
    winsock.Unload();
    EXPECT_THROW(winsock.Startup(257), EWinsockDLLError);
}

} // namespace

#include "net/TSystemResolver.h"

#include <arpa/inet.h>

namespace {

// Only names the machine answers itself: nothing leaves the host.
TEST(TSystemResolver, ResolvesTheLocalHost) {
    TSystemResolver resolver;
    for (const char* name : {"localhost", "127.0.0.1"}) {
        quint32 address = 0;
        EXPECT_EQ(resolver.ResolveHost(name, &address), 0) << name;
        EXPECT_EQ(address, inet_addr("127.0.0.1")) << name;
    }
}

} // namespace
