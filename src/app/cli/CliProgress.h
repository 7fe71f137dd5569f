#pragma once

#include <QElapsedTimer>
#include <QTextStream>
#include <QTimer>

class TarvikEngine;
class TTKTask;

namespace tarvik::cli {

// Shows how a run goes: on a terminal one line rewritten in place, otherwise a plain line every
// few seconds: pages and resources done of those found, errors, bytes received and the rate.
class CliProgress {
public:
    CliProgress(QTextStream& out, TarvikEngine& engine, TTKTask& task);
    void Start();
    // Ends the line in place with the last figures.
    void Finish();

    // The figures as one line.
    static QString Line(const TTKTask& task, qint64 elapsedMs);

private:
    void Show();

    QTextStream& out_;
    TTKTask& task_;
    QTimer timer_;
    QElapsedTimer elapsed_;
    bool terminal_;
    bool shown_ = false;
    qint64 lastPlainMs_ = -1;
};

} // namespace tarvik::cli
