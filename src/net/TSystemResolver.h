#pragma once

#include "net/THostResolver.h"

// Lookups through the system's resolver (getaddrinfo, the services database).
class TSystemResolver final : public THostResolver {
public:
    int ResolveHost(const QByteArray& host, quint32* address) override;
    bool ResolveService(const QByteArray& service, quint16* port) override;
};
