/*
 * Runs a private nginx for tests. The constructor writes a configuration into the temporary
 * folder, starts nginx in the foreground on free loopback ports, and polls until every port
 * accepts connections. It makes up to five attempts, each with fresh ports; on failure port_ stays
 * 0 and error_ holds the reason, which is the error log's text when nginx exited or never
 * listened. The destructor stops the process, and the log readers parse the files nginx wrote into
 * the same folder.
 */
#include "support/NginxServer.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const char* const kNginx = "/usr/sbin/nginx";

// Binds to port 0 so the kernel picks an unused loopback port, then reads that port back. The
// socket is closed before returning, so the port is free only at that moment; returns 0 if bind or
// getsockname fails.
quint16 FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    quint16 port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}

// True when a TCP connect to the loopback port succeeds, meaning something is listening there.
bool Accepts(quint16 port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

} // namespace

bool NginxServer::Available() {
    return QFileInfo(kNginx).isExecutable();
}

NginxServer::NginxServer(const QString& root, const QString& extraServerConfig, const Tls& tls) {
    const QString d = dir_.path();
    // The port is free when chosen; another program may take it before nginx does: try again.
    for (int attempt = 0; attempt < 5 && port_ == 0; ++attempt) {
        const quint16 port = FreePort();
        // Only a TLS setup gets a second port. Without a certificate file, securePort stays 0 and
        // no ssl lines are written.
        const quint16 securePort = tls.certificateFile.isEmpty() ? 0 : FreePort();
        QString secure;
        if (securePort != 0)
            secure = QString("    listen 127.0.0.1:%1 ssl;\n    ssl_certificate \"%2\";\n    ssl_certificate_key \"%3\";\n")
                         .arg(securePort)
                         .arg(tls.certificateFile, tls.keyFile);
        QFile conf(d + "/nginx.conf");
        if (!conf.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            error_ = "cannot write the configuration";
            return;
        }
        // The file is rewritten on each attempt with the new ports. Each .arg fills the lowest
        // remaining placeholder: %2 is the plain port, %5 puts the ssl lines right after it, %3 is
        // the root, and %4 puts extraServerConfig at the end of the server block.
        conf.write(
            QString("daemon off;\nmaster_process off;\nworker_processes 1;\npid %1/nginx.pid;\n"
                    "error_log %1/error.log;\nevents { worker_connections 256; }\nhttp {\n"
                    "  log_format t '$request_method $request_uri $status \"$http_if_modified_since\"';\n"
                    "  access_log %1/access.log t;\n"
                    "  log_format c '$connection $request_method $request_uri $status \"$sent_http_content_encoding\" "
                    "\"$http_if_modified_since\"';\n"
                    "  access_log %1/connections.log c;\n"
                    "  client_body_temp_path %1/body; proxy_temp_path %1/proxy;\n"
                    "  fastcgi_temp_path %1/fastcgi; uwsgi_temp_path %1/uwsgi; scgi_temp_path %1/scgi;\n"
                    "  types { text/html html htm; image/gif gif; image/png png; text/css css; }\n"
                    "  default_type application/octet-stream;\n"
                    "  server {\n    listen 127.0.0.1:%2;\n%5    root %3;\n%4\n  }\n}\n")
                .arg(d)
                .arg(port)
                .arg(root)
                .arg(extraServerConfig)
                .arg(secure)
                .toUtf8());
        conf.close();
        process_.setProcessChannelMode(QProcess::MergedChannels);
        // -p makes relative paths resolve inside the folder, and -e sends startup errors to the
        // same error.log that is read on failure.
        process_.start(kNginx, {"-p", d, "-c", d + "/nginx.conf", "-e", d + "/error.log"});
        if (!process_.waitForStarted(5000)) {
            error_ = "nginx did not start";
            return;
        }
        QDeadlineTimer deadline(5000);
        // Waits up to 5 s, polling every 10 ms, until both ports accept; the wait ends early if
        // nginx exits.
        const auto listening = [&] { return Accepts(port) && (securePort == 0 || Accepts(securePort)); };
        while (!deadline.hasExpired() && process_.state() == QProcess::Running && !listening())
            QThread::msleep(10);
        if (process_.state() == QProcess::Running && listening()) {
            port_ = port;
            securePort_ = securePort;
        } else {
            // A failed attempt kills nginx before the next try. port_ staying 0 keeps the retry
            // loop going.
            process_.kill();
            process_.waitForFinished(2000);
            QFile log(d + "/error.log");
            error_ = log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : "nginx failed";
        }
    }
}

NginxServer::~NginxServer() {
    // terminate sends SIGTERM first; kill follows only if nginx has not exited within 3 s.
    if (process_.state() != QProcess::NotRunning) {
        process_.terminate();
        if (!process_.waitForFinished(3000)) {
            process_.kill();
            process_.waitForFinished(2000);
        }
    }
}

QByteArray NginxServer::url(const QByteArray& path) const {
    return "http://127.0.0.1:" + QByteArray::number(port_) + path;
}

QByteArray NginxServer::secureUrl(const QByteArray& path) const {
    return "https://127.0.0.1:" + QByteArray::number(securePort_) + path;
}

// Rereads the whole file on each call, so it returns every request logged so far. Returns an empty
// list if the file cannot be opened.
QStringList NginxServer::connectionLog() const {
    QFile log(dir_.path() + "/connections.log");
    if (!log.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts);
}

QStringList NginxServer::accessLog() const {
    QFile log(dir_.path() + "/access.log");
    if (!log.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts);
}
