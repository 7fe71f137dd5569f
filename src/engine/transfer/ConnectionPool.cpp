/*
 * Keeps the list of transfer slots used by the run's connections, each a TTKSocket sharing one
 * connection setup and one record of created folders. SetConnections sets the wanted count, and
 * Resize grows the list to it but shrinks it only while running_ is unset. Rebuild and the
 * destructor stop and destroy slots from the back.
 */
#include "engine/transfer/ConnectionPool.h"

#include "engine/documents/TTKApp.h"
#include "platform/CreatedFolders.h"

ConnectionPool::ConnectionPool(TTKApp& app, const TConnectionSetup& setup, QObject* parent)
    : QObject(parent), app_(app), setup_(setup) {
    // Every slot learns of the folders the others make.
    if (!setup_.createdFolders)
        setup_.createdFolders = std::make_shared<CreatedFolders>();
}

ConnectionPool::~ConnectionPool() {
    while (!pool_.isEmpty()) {
        pool_.back()->Connection().Stop();
        DestroySlot(int(pool_.size()) - 1);
    }
}

void ConnectionPool::SetConnections(int n, bool store) {
    // Any request is held to 1..16: asking for 0 gives one slot, and 40 gives sixteen.
    wanted_ = std::clamp(n, 1, 16);
    emit wantedChanged(wanted_);
    Resize(wanted_);
    stored_ = store;
    if (store)
        app_.SetConnections(wanted_);
}

void ConnectionPool::SetPriority(int priority) {
    app_.SetPriority(priority);
}

void ConnectionPool::Resize(int n) {
    while (pool_.size() < n) {
        auto* slot = new TTKSocket(app_, setup_, this);
        pool_.append(slot);
        slot->Pool = &pool_;
        slot->RowStatus = QStringLiteral("Idle");
        const int index = int(pool_.size()) - 1;
        connect(slot, &TTKSocket::transferEnded, this, &ConnectionPool::transferEnded);
        // The row is looked up when the signal arrives rather than captured here, because removing
        // an earlier slot moves the later ones down.
        connect(slot, &TTKSocket::rowChanged, this, [this](TTKSocket* s) {
            const int i = int(pool_.indexOf(s));
            if (i >= 0)
                emit rowChanged(i);
        });
        emit slotAdded(index);
    }
    while (!running_ && pool_.size() > wanted_)
        DestroySlot(int(pool_.size()) - 1);
}

void ConnectionPool::Rebuild() {
    const int count = int(pool_.size());
    while (!pool_.isEmpty()) {
        pool_.back()->Connection().Stop();
        DestroySlot(int(pool_.size()) - 1);
    }
    // The count from before the teardown is reused, so a pool of three comes back with three; an
    // empty pool falls back to wanted_.
    SetConnections(count > 0 ? count : wanted_, stored_);
}

void ConnectionPool::RemoveSlot(TTKSocket* slot) {
    const int index = int(pool_.indexOf(slot));
    if (index < 0)
        return;
    slot->Connection().Stop();
    DestroySlot(index);
}

void ConnectionPool::DestroySlot(int index) {
    TTKSocket* slot = pool_.takeAt(index);
    // Pool is cleared and the removal announced while the slot still exists; only then is it
    // deleted.
    slot->Pool = nullptr;
    emit slotRemoved(index);
    delete slot;
}

QString ConnectionPool::NewRowCaption(int index) {
    return "HTTP Socket: " + QString::number(index + 1);
}

QString ConnectionPool::CaptionText(const TTKSocket& slot) {
    return QString::fromLatin1(slot.RowURL);
}

QString ConnectionPool::ProgressText(int percent) {
    if (percent < 0)
        return QStringLiteral("  ?");
    // One QChar(30) for each full ten percent, then the number: 57 gives five such characters
    // followed by "  57%".
    return QString(percent / 10, QChar(30)) + "  " + QString::number(percent) + "%";
}

QString ConnectionPool::BytesText(qint64 bytes) {
    return QString::number(bytes);
}

QString ConnectionPool::SizeText(qint64 size) {
    return size == 0 ? QStringLiteral("?") : QString::number(size);
}
