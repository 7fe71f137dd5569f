#pragma once

#include <QList>
#include <QObject>
#include <QTimer>

class ConnectionPool;
class TTKApp;
class TTKQItem;
class TTKSocket;
class TTKTask;
class TThreadParse;

// One point of the status window's charts.
struct ChartSample {
    qint64 Seconds = 0;   // elapsed time of the run
    double Kilobytes = 0; // TotalBytes / 1024
    double Rate = 0;      // kilobytes per second
    int Connections = 0;  // the number of connections wanted
};

// The download dispatcher: keeps every slot of the pool busy with the running task's items,
// weighing pages against resources by the "Priority" setting, takes in the transfers that end,
// writes the queue file now and then, and recognises when the task has nothing left to do.
//
// It runs on the user-interface thread, where the queue, the slots and the task are changed: a
// slot is refilled the moment its transfer ends and new items are handed out as soon as the page
// worker queues them; once a second a cycle refreshes the rows and the elapsed time, samples the
// charts, writes a changed queue every eleventh cycle and removes one extra idle slot.
class TThreadDownload : public QObject {
    Q_OBJECT
public:
    TThreadDownload(TTKApp& app, ConnectionPool& pool, QObject* parent = nullptr);

    // Run control: dispatches for `task` from now on. The page worker, when given, is woken as
    // soon as a transfer ends, and its parsed pages start the next hand-outs at once.
    void Start(TTKTask* task, TThreadParse* parser = nullptr);
    // Run control: stops handing out work (a changed queue is written first).
    void Stop();
    bool Stopped() const { return stopped_; }
    TTKTask* Task() const { return task_; }
    const QList<ChartSample>& Samples() const { return samples_; }

    // The steps, public so that the cycle can be driven by hand.
    void Cycle();
    void RefreshSlots();
    void FinishTransfer(TTKSocket* slot);
    void Dispatch();
    // True when another step may hand out more work at once.
    bool DispatchStep();
    TTKQItem* ChooseItem();

signals:
    // The queue is exhausted: the task's status is "Download Complete" and it has been saved.
    void downloadComplete(TTKTask* task);
    void sampleAdded(const ChartSample& sample);
    // The once-a-second refresh of the rows and the elapsed time is done (the status window
    // redraws its time and rate).
    void refreshed();
    // Counters changed (the status window refreshes them).
    void countersChanged();
    // A transfer ended in a connection error; `status` is the connection's last status, the
    // socket's message (the item's result text is left as it was).
    void transferFailed(TTKQItem* item, const QString& status);

private:
    void Watch(TTKSocket* slot);
    void OnSlotChanged(TTKSocket* slot);
    // Records the end of a slot's transfer and frees the slot; false when it has not ended.
    bool TakeIn(TTKSocket* slot);

    TTKApp& app_;
    ConnectionPool& pool_;
    TThreadParse* parser_ = nullptr;
    TTKTask* task_ = nullptr;
    bool stopped_ = true;
    bool removedThisCycle_ = false;
    bool dispatching_ = false;
    QTimer timer_;
    QList<ChartSample> samples_;
};
