#pragma once

#include <QThread>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <sys/types.h>

// The operating-system thread of a connection slot. Starting a thread costs about as much as
// fetching a small file from a near server, so a slot keeps one and gives it one transfer at a
// time instead of starting a thread per transfer.
class TransferThread {
public:
    // `idle`, when given, is called on the thread each time a job has returned entirely (the
    // thread already counts as idle): whoever it tells can take the thread's results and give it
    // the next job without waiting for it to wind down.
    explicit TransferThread(std::function<void()> idle = nullptr);
    // Waits for the transfer running, if any, and ends the thread.
    ~TransferThread();
    TransferThread(const TransferThread&) = delete;
    TransferThread& operator=(const TransferThread&) = delete;

    // Runs `job` on the thread at `priority`. The thread must be idle.
    void Run(std::function<void()> job, QThread::Priority priority);
    // Changes the priority of the job running.
    void SetPriority(QThread::Priority priority);
    bool Idle() const;
    // Returns once no job runs (the job has returned entirely).
    void WaitIdle() const;

private:
    void Loop();

    // Wakes the thread for a job or the end, without the lock (see Loop).
    void Wake();

    QThread* thread_ = nullptr;
    mutable std::mutex mutex_;
    // Told when the thread becomes idle (for WaitIdle) and when it has started.
    mutable std::condition_variable changed_;
    // Counts the jobs given and the end asked for; the idle thread sleeps on it. A slot's thread
    // sleeps and wakes once per item: waiting on the condition above would cost a third call to
    // the kernel each time, to hand the lock back.
    std::atomic<quint32> turn_{0};
    std::function<void()> job_;
    const std::function<void()> idle_;
    bool running_ = false; // a job is given and has not returned
    bool quit_ = false;
    QThread::Priority priority_ = QThread::InheritPriority;
    pid_t tid_ = 0; // the thread's id in the system, known once it runs
};
