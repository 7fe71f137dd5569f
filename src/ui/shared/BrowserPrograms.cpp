/*
 * Finds a web browser program on the PATH by trying a fixed list of names for each of the two
 * browser kinds, then starts it on an address.
 */
#include "ui/shared/BrowserPrograms.h"

#include <QProcess>
#include <QStandardPaths>

// The first kind tries the desktop's default browser name first; the other kind tries it late, so
// that the two can open different browsers.
QStringList BrowserPrograms::Candidates(Browser browser) {
    if (browser == InternetExplorer)
        return {"x-www-browser", "firefox-esr", "firefox", "chromium", "google-chrome", "epiphany-browser",
                "konqueror"};
    return {"firefox-esr", "firefox", "seamonkey", "chromium", "x-www-browser", "konqueror"};
}

QString BrowserPrograms::Program(Browser browser) {
    // Returns the first candidate found, in list order.
    for (const QString& name : Candidates(browser)) {
        const QString path = QStandardPaths::findExecutable(name);
        if (!path.isEmpty())
            return path;
    }
    return {};
}

bool BrowserPrograms::Open(Browser browser, const QString& address, const Starter& starter) {
    const QString program = Program(browser);
    if (program.isEmpty())
        return false;
    // A given starter replaces the detached start; its result is returned as it is.
    if (starter)
        return starter(program, {address});
    return QProcess::startDetached(program, {address});
}
