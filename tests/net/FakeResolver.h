#pragma once

#include "net/THostResolver.h"

#include <QMap>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <thread>

// Name lookups for the tests: no name ever reaches a real resolver.
class FakeResolver final : public THostResolver {
public:
    FakeResolver() {
        hosts["localhost"] = "127.0.0.1";
        services["http"] = 80;
    }
    int ResolveHost(const QByteArray& host, quint32* address) override {
        ++hostLookups;
        if (delayMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        if (!hosts.contains(host))
            return failure;
        *address = inet_addr(hosts.value(host).constData());
        return 0;
    }
    bool ResolveService(const QByteArray& service, quint16* port) override {
        ++serviceLookups;
        if (!services.contains(service))
            return false;
        *port = services.value(service);
        return true;
    }

    QMap<QByteArray, QByteArray> hosts;
    QMap<QByteArray, quint16> services;
    int failure = 11001;
    int delayMs = 0;
    std::atomic<int> hostLookups{0};
    std::atomic<int> serviceLookups{0};
};
