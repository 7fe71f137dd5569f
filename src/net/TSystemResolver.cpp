/*
 * Looks up names through the system's resolver with getaddrinfo, limited to IPv4, and looks up
 * services with getservbyname_r into a buffer local to each call, so calls from several threads do
 * not share results.
 */
#include "net/TSystemResolver.h"

#include "net/SocketErrors.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

int TSystemResolver::ResolveHost(const QByteArray& host, quint32* address) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    // errno is cleared so that WinsockCodeFromEai sees only an error set by this lookup.
    errno = 0;
    const int rc = getaddrinfo(host.constData(), nullptr, &hints, &result);
    if (rc != 0)
        return WinsockCodeFromEai(rc, errno);
    // This code is returned when the list holds no IPv4 entry with an address.
    int code = 11004;
    for (addrinfo* ai = result; ai; ai = ai->ai_next) {
        if (ai->ai_family == AF_INET && ai->ai_addr) {
            *address = reinterpret_cast<sockaddr_in*>(ai->ai_addr)->sin_addr.s_addr;
            code = 0;
            break;
        }
    }
    freeaddrinfo(result);
    return code;
}

bool TSystemResolver::ResolveService(const QByteArray& service, quint16* port) {
    servent entry{};
    servent* found = nullptr;
    char buffer[1024];
    if (getservbyname_r(service.constData(), "tcp", &entry, buffer, sizeof buffer, &found) != 0 || !found)
        return false;
    *port = ntohs(quint16(found->s_port));
    return true;
}
