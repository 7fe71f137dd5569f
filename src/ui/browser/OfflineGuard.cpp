#include "ui/browser/OfflineGuard.h"

#include <QUrl>

bool OfflineGuard::Offline(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("file") || scheme == QLatin1String("data") || scheme == QLatin1String("blob") ||
           scheme == QLatin1String("about");
}

void OfflineGuard::interceptRequest(QWebEngineUrlRequestInfo& info) {
    // A page the user asks for (typed or a link followed) may lead online; nothing a local page
    // loads by itself does.
    if (!local_ || Offline(info.requestUrl()))
        return;
    if (info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame &&
        (info.navigationType() == QWebEngineUrlRequestInfo::NavigationTypeTyped ||
         info.navigationType() == QWebEngineUrlRequestInfo::NavigationTypeLink))
        return;
    info.block(true);
}
