/*
 * Puts a document-ready script into every frame that logs a marker and the frame's address, but
 * only in subframes. Those console lines become frameComplete. Main-frame navigations are checked
 * against the offline guard before each one is reported as beforeNavigate.
 */
#include "ui/browser/BrowserPage.h"

#include "ui/browser/OfflineGuard.h"

#include <QUrl>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

namespace {

const QString kFrameDone = QStringLiteral("tarvik-frame-done ");

} // namespace

BrowserPage::BrowserPage(QWebEngineProfile* profile, const OfflineGuard& guard, QObject* parent)
    : QWebEnginePage(profile, parent), guard_(guard) {
    QWebEngineScript script;
    script.setName("tarvik-frames");
    script.setInjectionPoint(QWebEngineScript::DocumentReady);
    script.setRunsOnSubFrames(true);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setSourceCode("if (window !== window.top) console.log('" + kFrameDone + "' + location.href);");
    scripts().insert(script);
}

bool BrowserPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
    // While a local page is shown, a main-frame move to an online address is refused unless it was
    // typed, a clicked link, or back or forward. A reload or a script's move is dropped, and no
    // beforeNavigate is sent for it.
    if (isMainFrame && guard_.Local() && !OfflineGuard::Offline(url) && type != NavigationTypeTyped &&
        type != NavigationTypeLinkClicked && type != NavigationTypeBackForward)
        return false;
    emit beforeNavigate(url, isMainFrame, type);
    return true;
}

void BrowserPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message, int,
                                           const QString&) {
    if (message.startsWith(kFrameDone))
        emit frameComplete(QUrl(message.mid(kFrameDone.size())));
}
