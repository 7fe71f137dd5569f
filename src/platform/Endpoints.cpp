/*
 * Keeps one process-wide base address behind a mutex and builds each endpoint's URL and the
 * User-Agent from it. A SetEndpointBase call therefore changes what every later call returns, from
 * any thread.
 */
#include "platform/Endpoints.h"

#include <QMutex>

namespace {
// Function-local statics are built on first use, so they are ready even when called from another
// file's static initialisation.
QMutex& BaseLock() {
    static QMutex lock;
    return lock;
}
QByteArray& Base() {
    static QByteArray base = "http://www.tarvik.example";
    return base;
}
} // namespace

QByteArray EndpointBase() {
    QMutexLocker locker(&BaseLock());
    return Base();
}

void SetEndpointBase(const QByteArray& base) {
    QMutexLocker locker(&BaseLock());
    // Only one trailing '/' is dropped. Every path starts with "/", so leaving it would give "//"
    // in each URL.
    Base() = base.endsWith('/') ? base.left(base.size() - 1) : base;
}

QByteArray EndpointPath(Endpoint endpoint) {
    switch (endpoint) {
    case Endpoint::MakerHome:
        return "/";
    case Endpoint::ProductHome:
        return "/tarvik/home_pc@.htm";
    case Endpoint::News:
        return "/tarvik/news.htm";
    case Endpoint::Tour:
        return "/tarvik/tour00.htm";
    case Endpoint::OnlineHelp:
        return "/tarvik/help/index.htm";
    case Endpoint::Skins:
        return "/tarvik/skins/";
    case Endpoint::PageBanner:
        return "/ads/btk468_60.htm";
    case Endpoint::FrameBanner:
        return "/ads/b468_60.htm";
    case Endpoint::PanoviewToolbar:
        return "/ads/pvtoolbar.htm";
    case Endpoint::PanoviewAdPane:
        return "/ads/adpane.htm";
    }
    // Reached only for a value outside the enum.
    return "/";
}

QByteArray EndpointURL(Endpoint endpoint) {
    return EndpointBase() + EndpointPath(endpoint);
}

QByteArray ProductUserAgent() {
    // Reads the base at every call, so it follows SetEndpointBase.
    return "Tarvik/2.46 (" + EndpointBase() + ")";
}
