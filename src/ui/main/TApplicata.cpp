/*
 * Keeps one running copy of the program per user and home folder. The constructor derives the
 * channel name, and Start either takes the lock file and listens on that channel or hands the
 * arguments to the copy that holds the lock. Each hand-over is one text message per connection.
 * Accept gathers a connection's bytes until it closes, parses them with ParseMessage, and then
 * emits Restore followed by Param or Params.
 */
#include "ui/main/TApplicata.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

TApplicata::TApplicata(const QString& homeFolder, QObject* parent) : QObject(parent) {
    // The path is cleaned first so that spellings such as a trailing slash give the same name; the
    // name keeps 12 hex characters of its SHA-1, and USER falls back to LOGNAME.
    const QByteArray home = QDir::cleanPath(homeFolder).toUtf8();
    const QString user = qEnvironmentVariable("USER", qEnvironmentVariable("LOGNAME"));
    name_ = QLatin1String(kProgramID) + "-" + user + "-" +
            QString::fromLatin1(QCryptographicHash::hash(home, QCryptographicHash::Sha1).toHex().left(12));
}

TApplicata::~TApplicata() = default;

QByteArray TApplicata::Message(const QStringList& arguments, bool oneTurn) {
    // Example: arguments a and b give "PARAM\na\nb".
    QByteArray message = oneTurn ? "PARAMS" : "PARAM";
    for (const QString& a : arguments)
        message += "\n" + a.toUtf8();
    return message;
}

bool TApplicata::ParseMessage(const QByteArray& message, bool* oneTurn, QStringList* lines) {
    QList<QByteArray> parts = message.split('\n');
    // split returns at least one part even for empty input, so an empty message reads as an empty
    // first line and is rejected.
    const QByteArray first = parts.takeFirst().trimmed();
    if (first != "PARAM" && first != "PARAMS")
        return false;
    *oneTurn = first == "PARAMS";
    lines->clear();
    for (const QByteArray& p : parts)
        lines->append(QString::fromUtf8(p));
    return true;
}

bool TApplicata::Start(const QStringList& arguments) {
    // The lock decides who listens; a copy that finds it taken hands over, retrying for a few
    // seconds while the first copy is still starting its channel.
    const QString lockPath = QDir::tempPath() + "/" + name_ + ".lock";
    // While the lock holder does not answer, each pass waits up to 500 ms to connect plus 100 ms
    // of sleep, until 5 s have passed.
    QDeadlineTimer deadline(5000);
    while (true) {
        lock_ = std::make_unique<QLockFile>(lockPath);
        lock_->setStaleLockTime(0);
        if (lock_->tryLock(0)) {
            // Holding the lock means no live copy listens, so a channel left behind by a copy that
            // ended is removed before listening.
            QLocalServer::removeServer(name_);
            server_ = new QLocalServer(this);
            // Only the same user may connect to the channel.
            server_->setSocketOptions(QLocalServer::UserAccessOption);
            connect(server_, &QLocalServer::newConnection, this, &TApplicata::Accept);
            server_->listen(name_);
            return true;
        }
        // The lock object is dropped before the hand-over attempt; each pass creates a new one.
        lock_.reset();
        if (HandOver(arguments, 500))
            return false;
        if (deadline.hasExpired())
            return false; // a copy holds the lock but does not answer: still only one copy
        QThread::msleep(100);
    }
}

bool TApplicata::HandOver(const QStringList& arguments, int waitMs) {
    QLocalSocket socket;
    socket.connectToServer(name_);
    if (!socket.waitForConnected(waitMs))
        return false;
    // Message is built with oneTurn false, so the receiver emits Param once per argument.
    socket.write(Message(arguments));
    // The message ends where the connection ends.
    if (!socket.waitForBytesWritten(waitMs))
        return false;
    // The receiver parses only when the connection closes, so disconnecting is what delivers the
    // message.
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(waitMs);
    return true;
}

void TApplicata::Accept() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        // Each connection gets its own buffer, because the message may arrive over several reads;
        // the disconnected handler deletes it.
        auto* buffer = new QByteArray;
        connect(socket, &QLocalSocket::readyRead, socket, [socket, buffer] { *buffer += socket->readAll(); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket, buffer] {
            *buffer += socket->readAll();
            bool oneTurn = false;
            QStringList lines;
            const bool ok = ParseMessage(*buffer, &oneTurn, &lines);
            delete buffer;
            socket->deleteLater();
            if (!ok)
                return;
            emit Restore();
            if (oneTurn)
                emit Params(lines);
            else
                for (const QString& line : lines)
                    emit Param(line);
        });
    }
}
