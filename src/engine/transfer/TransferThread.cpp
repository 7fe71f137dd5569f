#include "engine/transfer/TransferThread.h"

#include <linux/futex.h>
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
    Wake();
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
    Wake();
}

void TransferThread::Wake() {
    turn_.fetch_add(1);
    ::syscall(SYS_futex, &turn_, FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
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
    {
        std::lock_guard lock(mutex_);
        tid_ = pid_t(::syscall(SYS_gettid));
    }
    changed_.notify_all();
    for (;;) {
        // Read before looking for work: a job given after the look changes it, and the sleep
        // below then returns at once.
        const quint32 seen = turn_.load();
        std::function<void()> job;
        {
            std::lock_guard lock(mutex_);
            if (quit_)
                return;
            if (running_ && job_)
                job = std::move(job_);
            job_ = nullptr;
        }
        if (!job) {
            ::syscall(SYS_futex, &turn_, FUTEX_WAIT_PRIVATE, seen, nullptr, nullptr, 0);
            continue;
        }
        job();
        job = nullptr;
        {
            std::lock_guard lock(mutex_);
            running_ = false;
        }
        changed_.notify_all();
        // Told once the thread counts as idle, so that whoever hears it finds the thread free at
        // once. The owner cannot go away meanwhile: ending the thread waits for this loop.
        if (idle_)
            idle_();
    }
}
