#pragma once

#include "net/THostResolver.h"

#include <QByteArray>
#include <QHash>

#include <chrono>
#include <memory>
#include <mutex>

// Remembers the addresses another resolver found, for a while, for every connection that shares
// it. A site is fetched over many short connections, two per item, and each would otherwise ask
// the system's resolver again; where no caching name server runs on the machine, that is a
// query over the network per connection. Failures are not remembered: the next connection asks
// again.
class TCachingResolver final : public THostResolver {
public:
    explicit TCachingResolver(std::shared_ptr<THostResolver> inner,
                              std::chrono::steady_clock::duration keep = std::chrono::seconds(60));

    int ResolveHost(const QByteArray& host, quint32* address) override;
    bool ResolveService(const QByteArray& service, quint16* port) override;
    bool KnownAddress(const QByteArray& host, quint32* address) override;

private:
    struct Answer {
        quint32 address = 0;
        std::chrono::steady_clock::time_point until;
    };
    std::shared_ptr<THostResolver> inner_;
    std::chrono::steady_clock::duration keep_;
    std::mutex mutex_;
    QHash<QByteArray, Answer> answers_; // by host name in lower case
};
