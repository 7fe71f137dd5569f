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
// What the archive must hold is known from what is on disk, not from memory: the queue file
// records which items are finished, the archive which are packed, and the task's own folder
// (below the temporary folder) holds the files. When a task's archive is opened for a run, every
// finished item the archive lacks is put back for packing (or fetched again when its file has gone),
// so a run killed at any moment loses nothing. A packing that a kill cut short leaves a mark in
// the task's folder; the next run removes the half-written copy of the archive it left beside it.
//
// An archive that cannot be written ends the run as "Incomplete" with a message naming it and
// the reason; the files stay in the task's folder for the next run. A file that could not be read
// when it was packed (it went) also keeps the run from ending as "Zipped!".
class ZipPacker : public QObject {
    Q_OBJECT
public:
    explicit ZipPacker(ZipArchives& archives, QObject* parent = nullptr);
    ~ZipPacker() override;

    // The task of the download dispatcher, or null.
    std::function<TTKTask*()> CurrentTask;
    // Run control's completion of a run (the task's status is already 6 or 7 and saved).
    std::function<void(TTKTask&)> CompleteRun;
    // Run control's ending of a run whose archive does not hold everything (the message is shown;
    // the timer is disabled).
    std::function<void(TTKTask&)> FailRun;

    // Enables or disables the one-second timer.
    void SetEnabled(bool enabled);
    bool Enabled() const { return timer_.isActive(); }

    // Opens the archive of a zip-mode task as its archive node, marks it extracted (its files lie
    // in the task's folder already), and puts back for packing every finished item of the task's
    // queue that the archive lacks; an item whose file has gone waits to be fetched again.
    TZipNode* OpenTaskArchive(TTKTask& task);
    TZipObj* TaskArchive() const { return archive_; }

    // One tick of the timer.
    void Tick();

    // Files taken from the archive list, or put back, and not yet packed.
    int Pending() const { return int(pending_.size()); }
    // Packing operations run since creation.
    int Operations() const { return operations_; }
    // The pause rule; tests and a batch user may switch it off to pack at every tick.
    bool Pacing = true;
    // The shortest pause between two operations while the download goes on, in milliseconds.
    qint64 MinimumPauseMs = 0;

    // Temporary files of archive writes left beside the task's archive are removed when it is
    // opened: at once when the task's last packing was cut short, else once they have not
    // changed for this many seconds (someone else's write may be going on).
    int StaleTempSeconds = 120;

    // The mark of a packing under way, in the task's folder.
    static QString PackingMarkOf(const QString& taskFolder);

private:
    void RemoveLeftoverTempFiles(const QString& zipPath, bool packingWasCut);
    void PutBackMissing(TTKTask& task, const TZipObj& zip);
    void TakeWaiting(TTKTask& task);
    bool PackingDue(const TTKTask& task) const;
    void Pack(TTKTask& task);
    void Complete(TTKTask& task, int status);
    void Fail(TTKTask& task, const QString& message);

    ZipArchives& archives_;
    QTimer timer_;
    QPointer<TZipObj> archive_;
    QString archivePath_;
    QString taskFolder_;
    bool skipped_ = false; // a file could not be read when packed
    std::deque<ZipDownloadedFile> pending_;
    QElapsedTimer sinceLastPack_;
    qint64 lastPackMs_ = 0;
    int operations_ = 0;
    bool ticking_ = false;
};
