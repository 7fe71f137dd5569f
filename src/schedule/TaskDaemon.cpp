#include "schedule/TaskDaemon.h"

#include "engine/run/RunControl.h"
#include "engine/documents/TTKApp.h"

#include <QFileInfo>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The write end of the pipe a signal handler may write to; the read end is watched by the
// event loop (a signal handler may do nothing else).
int gSignalPipe[2] = {-1, -1};

void OnSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(gSignalPipe[1], &byte, 1);
}

} // namespace

TaskDaemon::TaskDaemon(TTKApp& app, RunControl& runControl, QObject* parent)
    : QObject(parent), app_(app), runControl_(runControl), list_(app, &runControl) {
    connect(&ticker_, &QTimer::timeout, this, &TaskDaemon::Tick);
}

TaskDaemon::~TaskDaemon() = default;

void TaskDaemon::Start(int intervalMs) {
    list_.LoadActiveTasks();
    list_.ShowCategory(QString::fromLatin1(TaskList::kActiveTasks));
    const QFileInfo file(app_.ActiveTasks.filePath());
    seenModified_ = file.lastModified();
    seenSize_ = file.exists() ? file.size() : -1;
    ticker_.start(intervalMs);
    // A task already due starts now rather than a tick from now; from a timer, so that a stop
    // taken in while its queue opens (which handles events) finds the event loop awake.
    QTimer::singleShot(0, this, &TaskDaemon::Tick);
}

void TaskDaemon::Tick() {
    if (stopping_)
        return;
    // Every save of a task here rewrites the file from memory, so what another program added
    // must be in memory before that happens.
    QFileInfo file(app_.ActiveTasks.filePath());
    file.setCaching(false);
    const qint64 size = file.exists() ? file.size() : -1;
    if (file.lastModified() != seenModified_ || size != seenSize_) {
        list_.ReloadActiveTasks();
        seenModified_ = file.lastModified();
        seenSize_ = size;
    }
    list_.ScheduleTick();
}

void TaskDaemon::RequestStop() {
    if (stopping_)
        return;
    stopping_ = true;
    ticker_.stop();
    if (TTKTask* running = runControl_.RunningTask())
        runControl_.StopTask(*running);
    emit finished();
}

void TaskDaemon::StopOnInterrupt() {
    if (gSignalPipe[0] < 0) {
        if (::pipe(gSignalPipe) != 0)
            return;
        ::fcntl(gSignalPipe[0], F_SETFD, FD_CLOEXEC);
        ::fcntl(gSignalPipe[1], F_SETFD, FD_CLOEXEC);
        ::fcntl(gSignalPipe[1], F_SETFL, O_NONBLOCK);
    }
    auto* notifier = new QSocketNotifier(gSignalPipe[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] {
        char buffer[16];
        [[maybe_unused]] const ssize_t n = ::read(gSignalPipe[0], buffer, sizeof buffer);
        RequestStop();
    });
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}
