#pragma once

#include "engine/transfer/TssHTTP.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

class TTKApp;
class TTKQItem;
class TTKSocket;

// The slots of the Connections window, in order; the first is slot number 1.
using TSocketPool = QList<TTKSocket*>;

// A connection slot: the dispatcher hands it one queue item at a time (StartItem) and its
// connection fetches the item on a transfer thread. The Connections window keeps the slots in a
// pool and shows one row per slot with the values below.
//
// Slots belong to the user-interface thread. The dispatcher copies the connection's values into
// the row fields once a cycle (RefreshRow); `rowChanged` tells the window to redraw the row,
// `connectionChanged` passes on the changes of the connection soon after they happen (several
// changes made in quick succession are passed on in one signal).
class TTKSocket : public QObject {
    Q_OBJECT
public:
    explicit TTKSocket(TTKApp& app, const TConnectionSetup& setup = {}, QObject* parent = nullptr);
    // Leaves the pool. A transfer still running is stopped (the window normally stops busy
    // slots itself first).
    ~TTKSocket() override;

    TTKQItem* QItem = nullptr;
    TssHTTP& Connection() const { return *connection_; }
    TSocketPool* Pool = nullptr; // given by the window that appends the slot
    void* Row = nullptr;         // the window's row; belongs to the window
    QByteArray RowURL;
    QString RowStatus;
    int RowPercent = 0;
    qint64 RowBytes = 0;
    qint64 RowSize = 0;

    // Prepares the slot for `item` (details loaded, proxy and credentials, state 1, or 2 for an
    // update) and starts the transfer.
    void StartItem(TTKQItem* item);
    // The slots of `pool` whose connection is not idle.
    static int BusyCount(const TSocketPool& pool);
    int BusyCount() const { return Pool ? BusyCount(*Pool) : 0; }
    // Copies the connection's values into the row fields when the slot has an item, then asks
    // for the row to be redrawn.
    void RefreshRow();

signals:
    void rowChanged(TTKSocket* slot);
    void connectionChanged(TTKSocket* slot);
    // The connection's transfer has ended and its outcome is recorded (see TssHTTP).
    void transferEnded(TTKSocket* slot);

private:
    TTKApp& app_;
    std::unique_ptr<TssHTTP> connection_;
    std::atomic<bool> changePending_{false};
};
