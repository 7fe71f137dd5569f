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
    // A certificate and key in PEM files: the server then also answers https on a port of its own.
    struct Tls {
        QString certificateFile;
        QString keyFile;
    };

    // `extraServerConfig` goes into the server block (locations, redirects); the block serves
    // both ports when there is a secure one (`$scheme` tells them apart).
    explicit NginxServer(const QString& root, const QString& extraServerConfig = QString(), const Tls& tls = {});
    ~NginxServer();

    bool started() const { return port_ != 0; }
    QString error() const { return error_; }
    quint16 port() const { return port_; }
    QByteArray url(const QByteArray& path) const;
    // The secure port (0 when there is none) and its addresses.
    quint16 securePort() const { return securePort_; }
    QByteArray secureUrl(const QByteArray& path) const;
    QStringList accessLog() const;
    // The same requests with the serial number of the connection each came on and the coding
    // of the reply: "CONNECTION METHOD PATH STATUS "CODING" "If-Modified-Since"".
    QStringList connectionLog() const;

    static bool Available();

private:
    QTemporaryDir dir_;
    QProcess process_;
    quint16 port_ = 0;
    quint16 securePort_ = 0;
    QString error_;
};
