#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// The two external browsers the browse commands name, "Internet Explorer" and "Netscape
// Navigator", stand for web browsers installed here, looked up on the PATH. A command whose
// program is missing is disabled.
class BrowserPrograms {
public:
    enum Browser { InternetExplorer, NetscapeNavigator };
    // Starts `program` with its arguments, detached; true when it started.
    using Starter = std::function<bool(const QString& program, const QStringList& arguments)>;

    // The names tried for a browser, in order.
    static QStringList Candidates(Browser browser);
    // The program's full path; empty when none is installed.
    static QString Program(Browser browser);
    // Starts the browser with `address`; false when it is missing or does not start.
    static bool Open(Browser browser, const QString& address, const Starter& starter = {});
};
