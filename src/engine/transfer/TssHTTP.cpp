#include "engine/transfer/TssHTTP.h"

#include "engine/queue/TTKQItem.h"
#include "engine/documents/TTKTask.h"
#include "engine/transfer/TThreadHTTP.h"
#include "engine/transfer/TransferThread.h"
#include "engine/transfer/UiThreadMessageSink.h"
#include "net/SocketErrors.h"
#include "net/TagHTTP.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace {

qint64 NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

TssHTTP::TssHTTP(const TConnectionSetup& setup, QObject* parent)
    : QObject(parent), setup_(setup), messages_(std::make_unique<UiThreadMessageSink>(setup.messages)) {
    http_ = std::make_unique<TagHTTP>(setup_.winsock, setup_.resolver, messages_.get());
    http_->SetWinsockLoaded(true);
    http_->SetTlsContext(setup_.tls);
    http_->SetTransferDeadlineMs(setup_.deadlineMs);
    http_->SetLowSpeedLimit(setup_.lowSpeedBytesPerSecond, setup_.lowSpeedWindowMs);
    HookEvents();
}

TssHTTP::~TssHTTP() {
    Stop();
}

MessageSink& TssHTTP::Messages() const {
    return *messages_;
}

void TssHTTP::SetState(int state) {
    if (state_.exchange(state) != state)
        Notify();
}

QString TssHTTP::Status() const {
    std::lock_guard lock(statusMutex_);
    return status_;
}

void TssHTTP::SetStatus(const QString& text) {
    {
        std::lock_guard lock(statusMutex_);
        if (status_ == text)
            return;
        status_ = text;
    }
    Notify();
}

void TssHTTP::Notify(bool progress) {
    if (progress) {
        // Progress arrives for every block received; the window needs a fraction of it.
        const qint64 now = NowMs();
        const int percent = percent_;
        if (percent == lastNoticedPercent_ && now - lastProgressNotice_ < 100)
            return;
        lastNoticedPercent_ = percent;
        lastProgressNotice_ = now;
    }
    emit changed();
}

void TssHTTP::HookEvents() {
    TagHTTP& h = *http_;
    h.OnOpen = [this](TagSocket*) {
        SetStatus(QStringLiteral("Opening connection..."));
        bytes_ = 0;
    };
    h.OnHostFound = [this](TagSocket*) { SetStatus(QStringLiteral("Host Found")); };
    h.OnConnected = [this](TagSocket*) { SetStatus(QStringLiteral("Waiting for reply...")); };
    h.OnProgress = [this](TagSocket*, int perc, qint64 transferred) {
        bool news = state_.exchange(hsDownloading) != hsDownloading;
        {
            std::lock_guard lock(statusMutex_);
            if (status_ != QLatin1String("Downloading")) {
                status_ = QStringLiteral("Downloading");
                news = true;
            }
        }
        percent_ = perc;
        if (TTKTask* task = progressTask_.load()) {
            const qint64 before = bytes_;
            if (transferred >= before) {
                // Several slots add at the same time: one atomic addition each.
                task->TotalBytes += transferred - before;
                bytes_ = transferred;
            }
        }
        Notify(!news);
    };
    h.OnClosed = [this](TagSocket*) {
        if (state_ == hsError)
            return;
        SetStatus(QStringLiteral("Connection closed"));
        SetState(hsComplete);
    };
    h.OnError = [this](TagSocket*, QString& message) {
        state_ = hsError;
        SetStatus(message);
        Notify();
    };
}

void TssHTTP::Start() {
    if (thread_)
        ReleaseThread();
    http_->SetTimeOut(setup_.timeOutSeconds);
    {
        std::lock_guard lock(statusMutex_);
        status_ = QStringLiteral("Connecting...");
    }
    bytes_ = 0;
    percent_ = 0;
    state_ = hsConnecting;
    Notify();
    http_->SetFinished(0);
    cancelRequested_ = false;
    TTKTask* task = QItem ? QItem->Task : nullptr;
    progressTask_ = task;
    try {
        http_->SetFastProtocol(FastProtocol);
        http_->SetProxy(Proxy);
        http_->SetProxyUserName(ProxyUsername);
        http_->SetProxyPassword(ProxyPassword);
        http_->SetSecureAllowed(AllowSecure);
        http_->SetURL(URL);
        http_->SetUserAgent(task ? task->GetUserAgent() : QByteArray());
    } catch (const ENetError&) {
        // The client has announced the error (state and status); there is nothing to fetch.
        progressTask_ = nullptr;
        http_->SetFinished(1);
        Notify();
        return;
    }
    thread_ = std::make_unique<TThreadHTTP>(*this, *http_, QItem, UserName, Password);
    // Busy before the thread runs, so that a Stop right after Start waits for it.
    thread_->Busy = true;
    // The lowest ordinary priority: the platform's idle class would let any busy thread starve
    // a transfer into its time-outs.
    if (!runner_) {
        // One call on this thread per transfer ended, made once the slot's thread is free.
        runner_ = std::make_unique<TransferThread>(
            [this] { QMetaObject::invokeMethod(this, &TssHTTP::OnThreadIdle, Qt::QueuedConnection); });
    }
    thread_->start(*runner_, QThread::LowestPriority);
}

bool TssHTTP::TransferDone() const {
    const int state = state_;
    return (state == hsComplete || state == hsError) && http_->Finished() == 1 && !outcomePending_;
}

void TssHTTP::DeferOutcome(std::function<void()> outcome) {
    std::lock_guard lock(outcomeMutex_);
    outcome_ = std::move(outcome);
    outcomePending_ = true;
}

void TssHTTP::ApplyOutcome() {
    std::function<void()> outcome;
    {
        std::lock_guard lock(outcomeMutex_);
        outcome.swap(outcome_);
    }
    if (!outcome)
        return;
    try {
        outcome();
    } catch (...) {
        // Recording an outcome changes only memory; nothing is left half done to undo.
    }
    outcomePending_ = false;
    emit changed();
}

void TssHTTP::OnThreadIdle() {
    // The outcome goes into the item before anyone hears of the end.
    ApplyOutcome();
    emit transferEnded();
}

void TssHTTP::TakeOutcome() {
    // The transfer's displays were sent before its outcome and must not land after it.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    ApplyOutcome();
}

void TssHTTP::Cancel() {
    cancelRequested_ = true;
    http_->Cancel();
}

void TssHTTP::ReleaseThread() {
    if (thread_ && thread_->Busy) {
        Stop();
        return;
    }
    if (thread_) {
        thread_->wait();
        TakeOutcome();
        thread_.reset();
    }
    progressTask_ = nullptr;
    SetState(hsIdle);
}

void TssHTTP::Stop() {
    if (state_ == hsIdle && !thread_)
        return;
    SetState(hsStopping);
    if (TThreadHTTP* thread = thread_.get()) {
        thread->RequestStop();
        if (thread->isRunning())
            thread->setPriority(QThread::NormalPriority);
        Cancel();
        if (thread->Busy) {
            // The transfer may be waiting for a call on this thread (saving a partial body, a
            // message): keep processing events, cancelling again in case a new request began.
            QEventLoop loop;
            QTimer tick;
            tick.setInterval(5);
            QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
                if (!thread->Busy)
                    loop.quit();
                else
                    Cancel();
            });
            QObject::connect(thread, &TThreadHTTP::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
            tick.start();
            if (thread->Busy)
                loop.exec();
        }
        thread->wait();
        TakeOutcome();
        thread_.reset();
    }
    progressTask_ = nullptr;
    SetState(hsIdle);
}
