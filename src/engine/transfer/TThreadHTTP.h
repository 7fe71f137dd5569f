#pragma once

#include <QByteArray>
#include <QString>
#include <QThread>

#include <atomic>
#include <exception>
#include <memory>
#include <optional>

class TagHTTP;
class TFileBodySink;
class TmsHeaders;
class TssHTTP;
class TTKQItem;
class TransferThread;

// The transfer of one queue item: "HEAD", a decision from its reply, "GET" when needed, the body
// saved under the item's local file and the outcome recorded in the item. It runs once. With the
// fast protocol the same decisions are taken on the header of a single "GET", before its body is
// read: a body that is not to be saved is then ended unread.
//
// Every read and change of the queue item, and every message, happens on the owner's thread
// (the user-interface thread): the item's facts are read there when the transfer starts, the
// reply's size and result are sent there for display without waiting (with the outcome, for a
// small body), and the outcome of a transfer that ran to its end is handed over to be recorded
// there (the slot is not done until it is); the rarer records (a HEAD answered 206, 304 or 404, a
// partial body kept after a failure) are made there through a blocking call while this thread
// waits. The body streams into a file without a name in the item's folder and replaces the item's
// file only when it is complete and the reply was a success, so a transfer that fails, or a
// program killed, never spoils an earlier copy or leaves a stray file. A body cut off part way is
// kept as the item's partial file (the local file + ".part"), which a later attempt continues
// with a ranged request.
//
// It runs on its slot's TransferThread, which a slot keeps from one transfer to the next.
class TThreadHTTP : public QObject {
    Q_OBJECT
public:
    TThreadHTTP(TssHTTP& owner, TagHTTP& http, TTKQItem* item, QByteArray userName, QByteArray password);
    // Waits for the transfer to return.
    ~TThreadHTTP() override;

    // Runs the transfer on `thread` (idle) at `priority`.
    void start(TransferThread& thread, QThread::Priority priority);
    // The transfer has returned (after `finished`).
    bool isFinished() const { return finished_; }
    bool isRunning() const { return started_ && !finished_; }
    // Returns once the transfer has returned.
    void wait();
    void setPriority(QThread::Priority priority);

    TagHTTP& HTTP;
    TTKQItem* const QItem;
    const QByteArray UserName;
    const QByteArray Password;
    // True from the start of the transfer until its last step; the owner waits on it.
    std::atomic<bool> Busy{false};

    // Fields of the last reply header read (empty until one has been read).
    QByteArray HttpCode;
    QByteArray HttpStatus;
    QByteArray HttpLocation;
    QByteArray HttpDate;
    QByteArray HttpContentType;
    QByteArray HttpContentLength;
    QByteArray HttpServer;
    QByteArray HttpLastModified;

    // Asks the transfer to end at its next step; the owner also cancels the client.
    void RequestStop() { stopRequested_ = true; }

    // The partial file kept for resuming the item whose file is `localFile`.
    static QString PartialFileName(const QString& localFile);
    // The byte count of an "Incomplete (n bytes)" result; 1 when it has none.
    static qint64 IncompleteCount(const QByteArray& result);

signals:
    // From the transfer's thread, as its last step.
    void finished();

private:
    void run();

    struct SilentAbort {};

    // What the transfer knows of its item, read once on the owner's thread.
    struct ItemFacts {
        QByteArray url;
        QByteArray lastModified;
        QByteArray result;
        QString localFile;
        QString folder; // the local file's folder
        quint8 mark = 0;
        bool page = false;
        qint64 partialSize = -1; // size of the partial file, -1 when there is none
        QByteArray fileOwner;    // the address of the item that owns the item's file, when another
    };
    // A page fetched from the address a redirect named is saved under the item's own file; a
    // BASE tag at its start keeps its relative links pointing where the server meant them to.
    bool MarkRedirectedPage(const QByteArray& finalURL);

    void Transfer();
    void FailurePath(const std::exception_ptr& error);
    void Finish();
    void ReadFields(const TmsHeaders& headers);
    int Head();
    int Get();
    // The fast protocol's single GET: the request and its reply header; then the body is
    // taken (ReceiveBody) or ended unread (HTTP.SkipBody) on what the header says.
    int GetHeader();
    void ReceiveBody();
    void EnsureSink();
    void CheckStop();
    // Runs `f` on the owner's thread and waits; an exception thrown there is raised here.
    template <typename F> void Sync(F&& f);
    // Runs `f` on the owner's thread without waiting; it runs before any later Sync.
    template <typename F> void Post(F&& f);
    void ReadFacts();
    // Records the end of a transfer that ran to its end: file, size, result, state.
    void SaveOutcome();
    // What a reply announced before its body: the size (0 when not given) and the status text.
    struct Announced {
        qint64 size = 0;
        QByteArray result;
    };
    // Bodies announced larger than this are shown in the item before they arrive.
    static constexpr qint64 kShownBeforeBody = 64 * 1024;
    static void ShowAnnounced(TTKQItem* item, const Announced& announced);
    static void ReportCreateFailure(TssHTTP& owner, const QString& file);

    TssHTTP& owner_;
    std::atomic<bool> stopRequested_{false};
    ItemFacts facts_;
    QByteArray remembered_; // the client's address before any redirect
    std::unique_ptr<TFileBodySink> sink_;
    TransferThread* runner_ = nullptr;
    std::exception_ptr factsError_; // what reading the item's facts threw, raised by the transfer
    std::atomic<bool> started_{false};
    std::atomic<bool> finished_{false};
    QByteArray finalURL_; // the address a redirect led to, when it did
    Announced announced_;
    bool announcedPending_ = false; // announced_ is yet to be shown in the item
};
