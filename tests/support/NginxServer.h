#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// nginx serving a folder on 127.0.0.1, started and stopped by the test that needs it. It runs in
// the foreground as one process (no master, no user switch), with its configuration, logs and
// temporary files in a folder of its own. The access log has one line per request:
// "METHOD PATH STATUS If-Modified-Since".
class NginxServer {
public:
    // `extraServerConfig` goes into the server block (locations, redirects).
    explicit NginxServer(const QString& root, const QString& extraServerConfig = QString());
    ~NginxServer();

    bool started() const { return port_ != 0; }
    QString error() const { return error_; }
    quint16 port() const { return port_; }
    QByteArray url(const QByteArray& path) const;
    QStringList accessLog() const;

    static bool Available();

private:
    QTemporaryDir dir_;
    QProcess process_;
    quint16 port_ = 0;
    QString error_;
};
