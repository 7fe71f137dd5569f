#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

class CreatedFolders;
class MessageSink;
class TagHTTP;
class TagWinsock;
class THostResolver;
class TTlsContext;
class TThreadHTTP;
class TransferThread;
class TTKQItem;
class TTKTask;
class UiThreadMessageSink;

// The state of a connection slot as the dispatcher and the Connections window see it.
enum TssHTTPState : int {
    hsIdle = 0,
    hsConnecting = 1,
    hsDownloading = 2,
    hsComplete = 3,
    hsError = 4,
    hsStopping = 5,
};

// What a connection is built with; tests inject their resolver, limits and message answers.
struct TConnectionSetup {
    TagWinsock* winsock = nullptr;           // the process's socket binding (own one when null)
    std::shared_ptr<THostResolver> resolver; // name lookups (the system's when null)
    std::shared_ptr<TTlsContext> tls;        // secure connections' authorities (the system's when null)
    MessageSink* messages = nullptr;         // shown on the user-interface thread
    std::function<void()> beep;              // sounded with "Failed to create file"
    int timeOutSeconds = 300;                // idle time-out of every wait of a request
    qint64 deadlineMs = 12LL * 3600 * 1000;  // longest a single request may take
    qint64 lowSpeedBytesPerSecond = 100;     // a reply slower than this on average ...
    qint64 lowSpeedWindowMs = 120000;        // ... over this window fails as too slow
    int maxRedirects = 5;                    // redirects followed for one item
    // The folders the transfers have made; the connection pool gives its slots one to share.
    std::shared_ptr<CreatedFolders> createdFolders;
};

// The connection component of a slot: owns the slot's HTTP client, keeps the slot's state and
// status text for display, and starts and stops the transfer thread that fetches one item.
//
// Threads: the object lives on the user-interface thread; Start, Stop and ReleaseThread run
// there. State, Status, Percent and Bytes are written by the client's events on the transfer
// thread and may be read from any thread. `changed` is emitted whenever they change (progress
// at most every 100 ms or on a new percentage), from whichever thread changed them.
class TssHTTP : public QObject {
    Q_OBJECT
public:
    explicit TssHTTP(const TConnectionSetup& setup = {}, QObject* parent = nullptr);
    ~TssHTTP() override;

    TagHTTP& HTTP() const { return *http_; }
    TThreadHTTP* ThreadHTTP() const { return thread_.get(); }

    TTKQItem* QItem = nullptr;
    QByteArray UserName;
    QByteArray Password;
    QByteArray Proxy; // "host:port" or empty
    QByteArray ProxyUsername;
    QByteArray ProxyPassword;
    QByteArray URL;
    bool AllowSecure = false; // whether "https://" addresses are fetched
    // The fast protocol for the next transfers: one GET per item over a kept connection.
    bool FastProtocol = false;

    int Percent() const { return percent_; }
    qint64 Bytes() const { return bytes_; }
    int State() const { return state_; }
    void SetState(int state);
    QString Status() const;
    void SetStatus(const QString& text);

    // Starts the transfer of QItem on the slot's thread at the lowest priority. An address or proxy the
    // client rejects ends the transfer at once, in hsError, with the finished mark set.
    void Start();
    // Cancels the transfer and waits for its thread, processing this thread's events meanwhile
    // so that the transfer's calls to this thread can complete; ends in hsIdle.
    void Stop();
    // Cancels the running transfer without waiting; callable from any thread. Unlike a bare
    // cancel of the client, it also holds between two requests of the transfer.
    void Cancel();
    bool CancelRequested() const { return cancelRequested_; }
    // The transfer is over: hsComplete or hsError, the client's finished mark is 1 and its
    // outcome is recorded in the item.
    bool TransferDone() const;
    // From the transfer thread: records `outcome` in the item on this object's thread, without
    // the transfer waiting for it. It runs once the transfer has ended and before the transfer
    // counts as done (or at Stop and ReleaseThread, whichever comes first).
    void DeferOutcome(std::function<void()> outcome);
    // Destroys the ended transfer thread and returns the slot to hsIdle (the dispatcher, once it
    // has recorded the item's end). A transfer still running is stopped first.
    void ReleaseThread();

    const TConnectionSetup& Setup() const { return setup_; }
    // The message sink that carries boxes over to this object's thread.
    MessageSink& Messages() const;

signals:
    void changed();
    // On this object's thread, once a transfer's thread has returned and its outcome is in the
    // item: the slot can be taken in and given its next item.
    void transferEnded();

private:
    void HookEvents();
    void Notify(bool progress = false);
    // Runs the deferred outcome, when there is one; on this object's thread.
    void ApplyOutcome();
    // Runs what the transfer left for this thread: its displays, then its outcome.
    void TakeOutcome();
    // The slot's thread has returned from a transfer.
    void OnThreadIdle();

    TConnectionSetup setup_;
    std::unique_ptr<UiThreadMessageSink> messages_;
    std::unique_ptr<TagHTTP> http_;
    // The slot's thread, made at the first transfer; it outlives every transfer run on it.
    std::unique_ptr<TransferThread> runner_;
    std::unique_ptr<TThreadHTTP> thread_;
    // The task whose TotalBytes the progress counts into; set while a transfer runs.
    std::atomic<TTKTask*> progressTask_{nullptr};
    std::atomic<bool> cancelRequested_{false};
    std::mutex outcomeMutex_;
    std::function<void()> outcome_;
    std::atomic<bool> outcomePending_{false};

    std::atomic<int> state_{hsIdle};
    std::atomic<int> percent_{0};
    std::atomic<qint64> bytes_{0};
    mutable std::mutex statusMutex_;
    QString status_;
    std::atomic<qint64> lastProgressNotice_{0};
    std::atomic<int> lastNoticedPercent_{-2};
};
