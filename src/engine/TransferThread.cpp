/*
 * Keeps one thread that runs one job at a time: Run hands over a job and sets running_, and Loop
 * takes the job, runs it without the lock, then clears running_ and notifies. WaitIdle and the
 * destructor wait on that same condition variable.
 */
#include "engine/TransferThread.h"

TransferThread::TransferThread() {
    thread_ = QThread::create([this] { Loop(); });
    thread_->setObjectName(QStringLiteral("TThreadHTTP"));
    thread_->start();
}

TransferThread::~TransferThread() {
    {
        std::unique_lock lock(mutex_);
        // The destructor first waits for the current job to end, so quitting never cuts a job
        // short.
        changed_.wait(lock, [this] { return !running_; });
        quit_ = true;
    }
    changed_.notify_all();
    thread_->wait();
    delete thread_;
}

void TransferThread::Run(std::function<void()> job, QThread::Priority priority) {
    // The thread's priority is changed only when it differs from the last one set.
    if (priority != priority_) {
        thread_->setPriority(priority);
        priority_ = priority;
    }
    {
        std::lock_guard lock(mutex_);
        job_ = std::move(job);
        running_ = true;
    }
    changed_.notify_all();
}

void TransferThread::SetPriority(QThread::Priority priority) {
    if (priority != priority_) {
        thread_->setPriority(priority);
        priority_ = priority;
    }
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
    for (;;) {
        changed_.wait(lock, [this] { return quit_ || (running_ && job_); });
        if (quit_)
            return;
        // The job is moved out and job_ cleared so the loop cannot run it twice; it runs unlocked
        // so Idle and WaitIdle callers are not held up.
        std::function<void()> job = std::move(job_);
        job_ = nullptr;
        lock.unlock();
        job();
        // The job's captures are released before running_ is cleared, so waiters see the job fully
        // gone.
        job = nullptr;
        lock.lock();
        running_ = false;
        changed_.notify_all();
    }
}
