/*
 * Prints the progress of one running task from a timer. The constructor sets terminal mode when
 * standard output is a terminal, ticks every 250 ms there and every 1000 ms otherwise, and ties
 * each tick to Show. Start begins the clock and the ticks, and Finish stops them and closes an
 * in-place line. Show prints only while the task is downloading or has just completed its
 * download. Line builds the text from the task's counters alone, so it needs no instance.
 */
#include "app/cli/CliProgress.h"

#include "engine/documents/TTKTask.h"
#include "engine/run/TarvikEngine.h"

#include <unistd.h>

namespace tarvik::cli {

namespace {

// Divides by 1024 until below 1024 or at TB; e.g. 1536 gives "1.5 KB", while 500 stays "500 B"
// because bytes get no decimals.
QString Bytes(double bytes) {
    const char* units[] = {"B", "KB", "MB", "GB", "TB"};
    int unit = 0;
    while (bytes >= 1024 && unit < 4) {
        bytes /= 1024;
        ++unit;
    }
    return QString::number(bytes, 'f', unit == 0 ? 0 : 1) + " " + units[unit];
}

} // namespace

CliProgress::CliProgress(QTextStream& out, TarvikEngine& engine, TTKTask& task)
    : out_(out), task_(task), terminal_(isatty(STDOUT_FILENO) == 1) {
    Q_UNUSED(engine);
    timer_.setInterval(terminal_ ? 250 : 1000);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Show(); });
}

void CliProgress::Start() {
    elapsed_.start();
    timer_.start();
}

QString CliProgress::Line(const TTKTask& task, qint64 elapsedMs) {
    // Held to at least 1 ms so the rate has no division by zero at the first tick.
    const double seconds = std::max<double>(elapsedMs / 1000.0, 0.001);
    const qint64 bytes = task.TotalBytes;
    return QString("Pages %1/%2  Resources %3/%4  Errors %5  %6  %7/s")
        .arg(task.PagesSaved)
        .arg(task.TotalPages)
        .arg(task.ResourcesSaved)
        .arg(task.TotalResources)
        .arg(task.PageErrors + task.ResourceErrors)
        .arg(Bytes(double(bytes)))
        .arg(Bytes(double(bytes) / seconds));
}

void CliProgress::Show() {
    if (task_.Status != tsDownloading && task_.Status != tsDownloadComplete)
        return;
    const qint64 ms = elapsed_.elapsed();
    if (terminal_) {
        // "\r" goes back to the start of the line, and padding to 79 columns blanks what a longer
        // earlier line left behind.
        out_ << "\r" << Line(task_, ms).leftJustified(79) << Qt::flush;
        shown_ = true;
    } else if (lastPlainMs_ < 0 || ms - lastPlainMs_ >= 5000) {
        out_ << Line(task_, ms) << "\n" << Qt::flush;
        lastPlainMs_ = ms;
    }
}

void CliProgress::Finish() {
    timer_.stop();
    // Ends an in-place line with a newline so later output starts fresh; shown_ is reset, so a
    // second Finish prints nothing.
    if (terminal_ && shown_)
        out_ << "\r" << Line(task_, elapsed_.elapsed()).leftJustified(79) << "\n" << Qt::flush;
    shown_ = false;
}

} // namespace tarvik::cli
