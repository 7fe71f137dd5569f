#pragma once

#include <QByteArray>
#include <QtGlobal>

// Name lookups of a socket. The socket runs a host lookup on a helper thread so that a wait for
// it can time out or be canceled; implementations must therefore be callable from any thread.
class THostResolver {
public:
    virtual ~THostResolver() = default;
    // The first IPv4 address of `host` in network byte order; returns 0 on success, otherwise
    // the Winsock code of the failure (11001 host not found, ...).
    virtual int ResolveHost(const QByteArray& host, quint32* address) = 0;
    // The port (host byte order) of a TCP service name; false when the service is unknown.
    virtual bool ResolveService(const QByteArray& service, quint16* port) = 0;
    // The address of `host` when it is known without a lookup (a resolver that remembers
    // answers); false when a lookup is needed.
    virtual bool KnownAddress(const QByteArray& host, quint32* address) {
        (void)host;
        (void)address;
        return false;
    }
};
