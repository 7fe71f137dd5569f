#include "ui/tasks/ExternalBrowsers.h"

#include <QStandardPaths>

QString ExternalBrowsers::Program(Kind kind) {
    // The desktop's chosen browser first for the first item; the second prefers another one, so
    // that the two items can show a page in two different browsers.
    static const char* const first[] = {"x-www-browser", "firefox-esr", "firefox", "chromium", "google-chrome"};
    static const char* const second[] = {"firefox-esr", "firefox", "chromium", "google-chrome", "x-www-browser"};
    for (const char* name : kind == InternetExplorer ? first : second) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!path.isEmpty())
            return path;
    }
    return {};
}
