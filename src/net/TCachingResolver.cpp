/*
 * Answers host lookups from a table of earlier answers, keyed by the lower-cased name, and passes
 * a miss to the wrapped resolver. A success is stored with an expiry `keep` from now; a failure is
 * not stored. A mutex guards the table, so connections on any thread may share one instance.
 */
#include "net/TCachingResolver.h"

TCachingResolver::TCachingResolver(std::shared_ptr<THostResolver> inner,
                                   std::chrono::steady_clock::duration keep)
    : inner_(std::move(inner)), keep_(keep) {}

int TCachingResolver::ResolveHost(const QByteArray& host, quint32* address) {
    if (KnownAddress(host, address))
        return 0;
    quint32 found = 0;
    const int code = inner_->ResolveHost(host, &found);
    if (code != 0)
        return code;
    *address = found;
    std::lock_guard lock(mutex_);
    // Two threads that miss the same name at once both ask the inner resolver, and the later
    // insert simply replaces the earlier entry.
    answers_.insert(host.toLower(), {found, std::chrono::steady_clock::now() + keep_});
    return 0;
}

bool TCachingResolver::ResolveService(const QByteArray& service, quint16* port) {
    return inner_->ResolveService(service, port);
}

bool TCachingResolver::KnownAddress(const QByteArray& host, quint32* address) {
    std::lock_guard lock(mutex_);
    const auto it = answers_.constFind(host.toLower());
    if (it == answers_.cend())
        return false;
    // An expired entry is removed when it is met, so the next ResolveHost asks the inner resolver
    // again.
    if (std::chrono::steady_clock::now() >= it->until) {
        answers_.erase(it);
        return false;
    }
    *address = it->address;
    return true;
}
