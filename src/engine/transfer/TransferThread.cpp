#include "engine/transfer/TransferThread.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Thread priorities of the ordinary scheduling class are no more than hints on this platform:
// a lower priority is given as a higher nice value of the thread itself.
int NiceOf(QThread::Priority priority) {
    switch (priority) {
    case QThread::IdlePriority:
    case QThread::LowestPriority:
        return 5;
    case QThread::LowPriority:
        return 2;
    default:
        return 0;
    }
}

} // namespace

TransferThread::TransferThread(std::function<void()> idle) : idle_(std::move(idle)) {
    thread_ = QThread::create([this] { Loop(); });
    thread_->setObjectName(QStringLiteral("TThreadHTTP"));
    thread_->start();
    // The thread's id is needed to set its priority.
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return tid_ > 0; });
}

TransferThread::~TransferThread() {
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return !running_; });
        quit_ = true;
    }
    changed_.notify_all();
    thread_->wait();
    delete thread_;
}

void TransferThread::Run(std::function<void()> job, QThread::Priority priority) {
    SetPriority(priority);
    {
        std::lock_guard lock(mutex_);
        job_ = std::move(job);
        running_ = true;
    }
    changed_.notify_all();
}

void TransferThread::SetPriority(QThread::Priority priority) {
    if (priority == priority_)
        return;
    priority_ = priority;
    // Lowering a thread's nice value again needs a privilege the program may not have: a
    // transfer asked to hurry (when stopped) then simply goes on at its priority.
    if (tid_ > 0)
        ::setpriority(PRIO_PROCESS, id_t(tid_), NiceOf(priority));
}

bool TransferThread::Idle() const {
    std::lock_guard lock(mutex_);
    return !running_;
}

void TransferThread::WaitIdle() const {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !running_; });
}

void TransferThread::Loop() {
    std::unique_lock lock(mutex_);
    tid_ = pid_t(::syscall(SYS_gettid));
    changed_.notify_all();
    for (;;) {
        changed_.wait(lock, [this] { return quit_ || (running_ && job_); });
        if (quit_)
            return;
        std::function<void()> job = std::move(job_);
        job_ = nullptr;
        lock.unlock();
        job();
        job = nullptr;
        lock.lock();
        running_ = false;
        changed_.notify_all();
        if (idle_) {
            // Told outside the lock, so that whoever hears it finds the thread free at once.
            // The owner cannot go away meanwhile: ending the thread waits for this loop.
            lock.unlock();
            idle_();
            lock.lock();
        }
    }
}
