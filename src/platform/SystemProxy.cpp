/*
 * Finds the HTTP proxy, first in the proxy environment variables and then in GNOME's settings, and
 * reduces each source to "host:port". The settings are read through a replaceable runner, so
 * callers can supply canned output instead of starting a process.
 */
#include "platform/SystemProxy.h"

#include <QProcess>
#include <QStandardPaths>

namespace {

// "host:port" of a proxy variable: "http://user:pw@host:3128/" and "host:3128" both give
// "host:3128". A variable that names another kind of proxy (socks5://...) gives nothing.
QString FromVariable(QString value) {
    value = value.trimmed();
    const qsizetype scheme = value.indexOf("://");
    if (scheme >= 0) {
        if (value.left(scheme).compare("http", Qt::CaseInsensitive) != 0)
            return {};
        value = value.mid(scheme + 3);
    }
    const qsizetype slash = value.indexOf('/');
    if (slash >= 0)
        value.truncate(slash);
    // Everything up to the last '@', credentials included, is dropped: "user:pw@host:3128/" first
    // loses its path at the slash, then becomes "host:3128".
    const qsizetype at = value.lastIndexOf('@');
    if (at >= 0)
        value = value.mid(at + 1);
    return value;
}

// gsettings prints texts in single quotes.
QString Unquoted(QString text) {
    text = text.trimmed();
    // At least two characters, so a lone quote is left alone; "'manual'\n" gives "manual".
    if (text.size() >= 2 && text.startsWith('\'') && text.endsWith('\''))
        text = text.mid(1, text.size() - 2);
    return text;
}

} // namespace

GSettingsReader DesktopGSettings() {
    return [](const QStringList& arguments) -> QString {
        const QString program = QStandardPaths::findExecutable("gsettings");
        if (program.isEmpty())
            return {};
        QProcess process;
        process.start(program, arguments);
        // Waits at most three seconds; a hung or failing run is killed and gives empty output.
        if (!process.waitForFinished(3000) || process.exitStatus() != QProcess::NormalExit ||
            process.exitCode() != 0) {
            process.kill();
            return {};
        }
        return QString::fromUtf8(process.readAllStandardOutput());
    };
}

QString DetectSystemProxy(const QProcessEnvironment& environment, const GSettingsReader& gsettings) {
    for (const char* name : {"http_proxy", "HTTP_PROXY"}) {
        const QString found = FromVariable(environment.value(name));
        if (!found.isEmpty())
            return found;
    }
    if (!gsettings)
        return {};
    if (Unquoted(gsettings({"get", "org.gnome.system.proxy", "mode"})) != "manual")
        return {};
    const QString host = Unquoted(gsettings({"get", "org.gnome.system.proxy.http", "host"}));
    if (host.isEmpty())
        return {};
    const QString port = Unquoted(gsettings({"get", "org.gnome.system.proxy.http", "port"}));
    // A port of 0 means none is set: host "proxy" with port 8080 gives "proxy:8080", with 0 just
    // "proxy".
    return port.isEmpty() || port == "0" ? host : host + ":" + port;
}
