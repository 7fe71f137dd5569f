#pragma once

#include "engine/archives/ZipArchives.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <deque>
#include <functional>

class TTKTask;

// The zip timer: while a task runs it packs the files the task reports (its archive list) into
// the task's archive, and it completes the run when the download has ended and nothing is left to
// pack. Runs on the user-interface thread.
//
// Every file waiting at a tick goes into one operation, in the order reported, each with its
// page's title as comment; the archive is written once per operation. While the download goes on,
// an operation starts only after a pause of at least twenty times the previous operation's
// duration, so rewriting a large archive takes a small share of the time; once the download has
// ended all that waits is packed at the next tick.
//
// The files taken from the archive list are noted in a small journal in the temp folder until
// they are packed; the archive itself is always replaced whole by the component. After a crash
// the archive is intact and OpenTaskArchive puts the noted files back, so packing goes on where it
// stopped; it also removes the half-written copy of the archive a crash left beside it.
class ZipPacker : public QObject {
    Q_OBJECT
public:
    explicit ZipPacker(ZipArchives& archives, QObject* parent = nullptr);
    ~ZipPacker() override;

    // The task of the download dispatcher, or null.
    std::function<TTKTask*()> CurrentTask;
    // Run control's completion of a run (the task's status is already 6 or 7 and saved).
    std::function<void(TTKTask&)> CompleteRun;

    // Enables or disables the one-second timer.
    void SetEnabled(bool enabled);
    bool Enabled() const { return timer_.isActive(); }

    // Opens the archive of a zip-mode task as its archive node, marks it extracted (its files lie
    // in the temp folder already) and puts back the files a crash left unpacked.
    TZipNode* OpenTaskArchive(TTKTask& task);
    TZipObj* TaskArchive() const { return archive_; }

    // One tick of the timer.
    void Tick();

    // Files taken from the archive list and not yet packed.
    int Pending() const { return int(pending_.size()); }
    // Packing operations run since creation.
    int Operations() const { return operations_; }
    // The pause rule; tests and a batch user may switch it off to pack at every tick.
    bool Pacing = true;
    // The shortest pause between two operations while the download goes on, in milliseconds.
    qint64 MinimumPauseMs = 0;

    // Temporary files of archive writes that a crash left beside the task's archive are removed
    // when it is opened, once they have not changed for this many seconds.
    int StaleTempSeconds = 120;

    // The journal of files taken for the archive at `zipPath`.
    QString JournalPath(const QString& zipPath) const;

private:
    void RemoveStaleTempFiles(const QString& zipPath);
    void TakeWaiting(TTKTask& task);
    bool PackingDue(const TTKTask& task) const;
    void Pack(TTKTask& task);
    void WriteJournal(const QList<ZipDownloadedFile>& added);
    void ClearJournal();
    void Complete(TTKTask& task, int status);

    ZipArchives& archives_;
    QTimer timer_;
    QPointer<TZipObj> archive_;
    QString archivePath_;
    std::deque<ZipDownloadedFile> pending_;
    QElapsedTimer sinceLastPack_;
    qint64 lastPackMs_ = 0;
    int operations_ = 0;
    bool ticking_ = false;
};
