#pragma once

#include <QWebEnginePage>

class OfflineGuard;

// The page of the built-in browser: tells which navigations are for the whole page and which
// for one of its frames, and when a frame has finished loading (a script in every frame says
// so on the console). A page shown from the copy is not taken online by itself (a refresh or a
// script): only the user's own navigation leaves it.
class BrowserPage : public QWebEnginePage {
    Q_OBJECT
public:
    BrowserPage(QWebEngineProfile* profile, const OfflineGuard& guard, QObject* parent = nullptr);

signals:
    void beforeNavigate(const QUrl& url, bool mainFrame, QWebEnginePage::NavigationType type);
    void frameComplete(const QUrl& url);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                  const QString& source) override;

private:
    const OfflineGuard& guard_;
};
