#pragma once

#include "engine/transfer/TTKSocket.h"

#include <QObject>
#include <QString>

class TTKApp;

// The pool of connection slots a running task fetches through. The Connections window shows it
// (one row per slot) and moves its two sliders through SetConnections and SetPriority; the
// dispatcher reads it to find idle slots, count busy ones and refresh the rows.
//
// Everything here runs on the user-interface thread.
class ConnectionPool : public QObject {
    Q_OBJECT
public:
    explicit ConnectionPool(TTKApp& app, const TConnectionSetup& setup = {}, QObject* parent = nullptr);
    // Stops and destroys every slot.
    ~ConnectionPool() override;

    const TSocketPool& Slots() const { return pool_; }
    int Count() const { return int(pool_.size()); }
    // The number of connections wanted (the position of the window's slider).
    int Wanted() const { return wanted_; }

    // Moves the slider to `n` (1 to 16): resizes the pool and stores the "Connections" setting
    // (unless `store` is false: a setting for one run).
    void SetConnections(int n, bool store = true);
    // Stores the "Priority" setting (which restarts the running task's page/resource balance).
    void SetPriority(int priority);
    // While a task runs the pool only grows here; the dispatcher removes extra idle slots.
    void SetRunning(bool running) { running_ = running; }
    bool Running() const { return running_; }

    // End of a run: stops and destroys every slot, then makes as many fresh ones (which also
    // renews their proxy values and connections).
    void Rebuild();
    // The dispatcher's removal of an extra idle slot during a run.
    void RemoveSlot(TTKSocket* slot);

    // The texts of a slot's row: its caption before the slot's first refresh, then the rest.
    static QString NewRowCaption(int index);
    static QString CaptionText(const TTKSocket& slot);
    static QString ProgressText(int percent);
    static QString BytesText(qint64 bytes);
    static QString SizeText(qint64 size);

signals:
    // A slot was appended (its number is index + 1) or removed.
    void slotAdded(int index);
    void slotRemoved(int index);
    // A slot's row values changed; redraw its row.
    void rowChanged(int index);
    // A slot's transfer has ended and its outcome is recorded in its item.
    void transferEnded(TTKSocket* slot);
    void wantedChanged(int n);

private:
    void Resize(int n);
    void DestroySlot(int index);

    TTKApp& app_;
    TConnectionSetup setup_;
    TSocketPool pool_;
    int wanted_ = 1;
    bool running_ = false;
    bool stored_ = true; // whether the wanted number is the stored setting
};
