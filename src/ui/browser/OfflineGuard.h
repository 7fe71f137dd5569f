#pragma once

#include <QWebEngineUrlRequestInterceptor>

#include <atomic>

// Keeps a page shown from the copy on disk off the network: while the page shown is a local
// file, every request for something that is not a local file (or data held in the page itself)
// is blocked. The browser already keeps local pages from loading remote parts; this guard makes
// sure of it whatever the page does. Requests come on the browser's own thread, hence the atomic
// state.
class OfflineGuard : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT
public:
    explicit OfflineGuard(QObject* parent = nullptr) : QWebEngineUrlRequestInterceptor(parent) {}

    void SetLocal(bool local) { local_ = local; }
    bool Local() const { return local_; }

    static bool Offline(const QUrl& url);
    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

private:
    std::atomic<bool> local_ = false;
};
