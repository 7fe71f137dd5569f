/*
 * Wraps one HTTP connection that the slot owns, hands it one queue item at a time and relays its
 * signals to the user-interface thread. StartItem copies the item's address, the application's
 * proxy settings and the task's credentials into the connection, sets the item's queue state, then
 * starts the transfer. Change notices that arrive on the transfer thread are merged by an atomic
 * flag into one queued signal. The dispatcher calls BusyCount and RefreshRow each cycle.
 */
#include "engine/transfer/TTKSocket.h"

#include "engine/documents/TTKApp.h"
#include "engine/queue/TTKQItem.h"
#include "engine/documents/TTKTask.h"
#include "engine/queue/TaskQueue.h"

#include <QMetaMethod>

TTKSocket::TTKSocket(TTKApp& app, const TConnectionSetup& setup, QObject* parent)
    : QObject(parent), app_(app), connection_(std::make_unique<TssHTTP>(setup)) {
    // Changes come from the transfer thread, several per request: they are passed on together,
    // one call on this thread for all that happened since the last one was taken.
    connect(
        connection_.get(), &TssHTTP::changed, this,
        [this] {
            static const QMetaMethod signal = QMetaMethod::fromSignal(&TTKSocket::connectionChanged);
            // No queued call is made when nothing listens. If exchange returns true, a call is
            // already queued and will report this change too.
            if (!isSignalConnected(signal) || changePending_.exchange(true))
                return;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    // The flag is cleared before the emit, so a change that arrives while handlers
                    // run queues a new call instead of being lost.
                    changePending_ = false;
                    emit connectionChanged(this);
                },
                Qt::QueuedConnection);
        },
        Qt::DirectConnection);
    connect(connection_.get(), &TssHTTP::transferEnded, this, [this] { emit transferEnded(this); });
}

TTKSocket::~TTKSocket() {
    connection_.reset();
    if (Pool)
        Pool->removeAll(this);
}

void TTKSocket::StartItem(TTKQItem* item) {
    TaskQueue& queue = item->Task->Queue;
    TssHTTP& c = *connection_;
    queue.LoadDetails(item);
    c.URL = item->URL;
    c.AllowSecure = app_.AllowSecureSites;
    QItem = item;
    if (app_.UseProxy) {
        c.Proxy = app_.ProxyAddress.isEmpty() ? QByteArray()
                                              : (app_.ProxyAddress + ':' + app_.ProxyPort).toLatin1();
        if (!app_.ProxyAuthorization.isEmpty()) {
            const QByteArray authorization = app_.ProxyAuthorization.toLatin1();
            // The text is split at its first colon: "u:p:q" gives user "u" and password "p:q".
            // Without a colon, the whole text is the user and the password is empty.
            const qsizetype colon = authorization.indexOf(':');
            c.ProxyUsername = colon < 0 ? authorization : authorization.left(colon);
            c.ProxyPassword = colon < 0 ? QByteArray() : authorization.mid(colon + 1);
        }
    }
    c.FastProtocol = app_.FastProtocol;
    c.UserName = item->Task->UserName;
    c.Password = item->Task->Password;
    c.QItem = item;
    queue.SetState(item, item->Mark == qmUpdate ? qsUpdating : qsDownloading);
    queue.WriteBack(item, false);
    c.Start();
}

int TTKSocket::BusyCount(const TSocketPool& pool) {
    int busy = 0;
    for (const TTKSocket* slot : pool)
        if (slot->connection_->State() != hsIdle)
            ++busy;
    return busy;
}

void TTKSocket::RefreshRow() {
    // A slot without an item keeps its last row values; only the redraw is requested.
    if (QItem) {
        const TssHTTP& c = *connection_;
        RowURL = c.URL;
        RowBytes = c.Bytes();
        RowSize = QItem->Size;
        RowPercent = c.Percent();
        RowStatus = c.Status();
    }
    emit rowChanged(this);
}
