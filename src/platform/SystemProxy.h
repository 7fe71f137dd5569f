#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <functional>

// Runs `gsettings` with the given arguments and returns what it printed (empty when it is missing
// or fails).
using GSettingsReader = std::function<QString(const QStringList& arguments)>;

// The real `gsettings`, when the system has one.
GSettingsReader DesktopGSettings();

// The HTTP proxy server the desktop's web browsers use, as "host:port", or empty. Looked for in
// order: the http_proxy (then HTTP_PROXY) variable of `environment`, an HTTP proxy given as an
// address with or without its scheme; then GNOME's proxy settings when their mode is "manual".
// A source that holds no HTTP proxy leaves the question to the next.
QString DetectSystemProxy(const QProcessEnvironment& environment, const GSettingsReader& gsettings);
