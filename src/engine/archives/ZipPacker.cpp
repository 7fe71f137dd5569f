#include "engine/archives/ZipPacker.h"

#include "archive/TXceedZip.h"
#include "archive/ZipResult.h"
#include "engine/documents/TTKTask.h"
#include "engine/queue/ItemFiles.h"
#include "pages/DisplayText.h"
#include "pages/LocalLocation.h"
#include "platform/MessageSink.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

ZipPacker::ZipPacker(ZipArchives& archives, QObject* parent) : QObject(parent), archives_(archives) {
    timer_.setInterval(1000);
    connect(&timer_, &QTimer::timeout, this, &ZipPacker::Tick);
}

ZipPacker::~ZipPacker() = default;

void ZipPacker::SetEnabled(bool enabled) {
    if (enabled)
        timer_.start();
    else
        timer_.stop();
}

QString ZipPacker::PackingMarkOf(const QString& taskFolder) {
    return taskFolder + QStringLiteral(".packing");
}

TZipNode* ZipPacker::OpenTaskArchive(TTKTask& task) {
    pending_.clear();
    sinceLastPack_.invalidate();
    lastPackMs_ = 0;
    skipped_ = false;
    taskFolder_ = TaskRootFolder(archives_.App(), task);
    TZipNode* node = archives_.OpenZip(task.Destination);
    if (!node)
        return nullptr;
    archive_ = node->Zip;
    archivePath_ = node->Zip->ZipPath;
    node->Zip->FilesFolder = taskFolder_;
    node->Zip->Extracted = true;
    const QString mark = PackingMarkOf(taskFolder_);
    RemoveLeftoverTempFiles(archivePath_, QFileInfo::exists(mark));
    QFile::remove(mark);
    PutBackMissing(task, *node->Zip);
    return node;
}

void ZipPacker::RemoveLeftoverTempFiles(const QString& zipPath, bool packingWasCut) {
    // The component writes a changed archive as "<archive>.XXXXXX" beside it and renames it over
    // the archive at the end; a kill leaves that file behind, without its closing directory. When
    // the task's own packing was cut short, such a file is its leftover (no other program runs
    // the task); otherwise only one that has not changed for a while belongs to no running write.
    const QFileInfo archive(zipPath);
    static const QRegularExpression suffix(QStringLiteral("^\\.[A-Za-z0-9]{6}$"));
    const QDateTime before = QDateTime::currentDateTime().addSecs(-StaleTempSeconds);
    const QFileInfoList beside = archive.absoluteDir().entryInfoList(
        {archive.fileName() + QStringLiteral(".*")}, QDir::Files | QDir::Hidden);
    for (const QFileInfo& file : beside) {
        if (file.isSymLink() || !suffix.match(file.fileName().mid(archive.fileName().size())).hasMatch() ||
            (!packingWasCut && file.lastModified() > before))
            continue;
        // A complete archive under such a name is someone's copy, never a write cut short.
        TXceedZip probe;
        probe.ProcessEvents = false;
        probe.ZipFileName = file.absoluteFilePath();
        if (probe.EntryCount() == 0)
            QFile::remove(file.absoluteFilePath());
    }
}

void ZipPacker::PutBackMissing(TTKTask& task, const TZipObj& zip) {
    // One pass over the queue when a run starts: the queue file says which items are finished,
    // the archive which of them it holds. A page counts once it is parsed (its conversion is
    // written) or found unchanged; a resource once it is saved or found unchanged.
    TaskQueue& queue = task.Queue;
    const int count = queue.Count();
    for (int n = 0; n < count; ++n) {
        TTKQItem* item = queue.Item(n);
        if (!item)
            continue;
        const bool finished = item->State == qsUpdated ||
                              (item->IsPage() ? item->State == qsParsed : item->State == qsSaved);
        if (!finished)
            continue;
        const QByteArray url = queue.AddressLine(n);
        const QString entry = LocalLocation::OfURL(url).RelativePath();
        if (zip.Entries.contains(entry))
            continue;
        const QString file = taskFolder_ + entry;
        queue.LoadDetails(item);
        if (QFileInfo(file).isFile()) {
            pending_.push_back(ZipDownloadedFile{file, FromPageText(item->Title).left(255)});
            TaskQueue::ReleaseDetails(item);
            continue;
        }
        // Neither packed nor kept: fetched again, in full.
        queue.SetState(item, qsNone);
        if (item->Mark == 3)
            item->Mark = 1;
        queue.WriteBack(item, true);
    }
}

void ZipPacker::TakeWaiting(TTKTask& task) {
    TaskQueue::ArchiveEntry entry;
    while (task.Queue.TakeArchiveEntry(entry)) {
        TTKQItem* item = entry.Item;
        const QString path = item && !item->LocalFile.isEmpty() ? item->LocalFile.get() : entry.LocalFile;
        if (path.isEmpty())
            continue;
        QByteArray title;
        if (item) {
            if (item->URL.isEmpty() && item->Title.isEmpty()) {
                // The item's texts were released after they were written: read them back.
                task.Queue.LoadDetails(item);
                title = item->Title;
                TaskQueue::ReleaseDetails(item);
            } else {
                title = item->Title;
            }
        }
        pending_.push_back(ZipDownloadedFile{path, FromPageText(title).left(255)});
    }
}

bool ZipPacker::PackingDue(const TTKTask& task) const {
    if (!Pacing || task.Status == tsDownloadComplete || !sinceLastPack_.isValid())
        return true;
    return sinceLastPack_.elapsed() >= std::max(20 * lastPackMs_, MinimumPauseMs);
}

void ZipPacker::Complete(TTKTask& task, int status) {
    task.Status = status;
    task.Save();
    // Disabled before run control's completion, which may show a message and so let the timer
    // fire again.
    SetEnabled(false);
    if (CompleteRun)
        CompleteRun(task);
}

void ZipPacker::Fail(TTKTask& task, const QString& message) {
    SetEnabled(false);
    archives_.Messages().error(message);
    if (FailRun)
        FailRun(task);
}

void ZipPacker::Pack(TTKTask& task) {
    TZipObj* zip = archive_.data();
    const QString path = archivePath_.isEmpty() ? task.Destination : archivePath_;
    if (!zip) {
        // The user closed the task's archive: it is opened again.
        TZipNode* node = archives_.OpenZip(path);
        if (!node) {
            if (archives_.Busy())
                return; // another operation runs; the files wait for the next tick
            Fail(task, QStringLiteral("Could not open the archive ") + path +
                           QStringLiteral(".\nThe downloaded files are kept: resume the task to pack them."));
            return;
        }
        archive_ = zip = node->Zip;
        archivePath_ = zip->ZipPath;
        zip->FilesFolder = taskFolder_;
        zip->Extracted = true;
    }
    archives_.ZipLock = 0;
    if (archives_.SelectedZip() != zip)
        archives_.Select(zip->Root());
    if (archives_.SelectedZip() != zip)
        return; // another archive could not be left now; the files wait for the next tick
    archives_.ZipLock = 1;
    archives_.AddingUserFiles = false;
    const QList<ZipDownloadedFile> files(pending_.begin(), pending_.end());
    // Marked while the archive is written: a kill leaves the mark, and the next run then knows
    // the half-written copy beside the archive for its own.
    const QString mark = PackingMarkOf(taskFolder_);
    QFile(mark).open(QIODevice::WriteOnly);
    QElapsedTimer took;
    took.start();
    int code = 0;
    archives_.AddDownloadedFiles(files, &code);
    lastPackMs_ = took.elapsed();
    sinceLastPack_.start();
    ++operations_;
    QFile::remove(mark);
    archives_.ZipLock = 0;
    archives_.AddingUserFiles = true;
    if (code == ZipResult::Aborted)
        return; // the run is being stopped: the files wait for the next run
    if (ZipResultKind(code) == 2) {
        // Nothing was written: the files stay in the task's folder for a later run.
        QString reason = ZipResultMessage(code, QStringLiteral("adding"));
        Fail(task, QStringLiteral("Could not write the archive ") + zip->ZipPath + QStringLiteral(":\n") + reason +
                       QStringLiteral("\nThe downloaded files are kept: resume the task to pack them."));
        return;
    }
    pending_.clear();
    if (code == ZipResult::SkippedFiles)
        skipped_ = true;
    ReportZipResult(archives_.Messages(), code, QStringLiteral("adding"));
}

void ZipPacker::Tick() {
    if (ticking_)
        return;
    TTKTask* task = CurrentTask ? CurrentTask() : nullptr;
    if (!task)
        return;
    ticking_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{ticking_};

    if (task->IntranetMode) {
        if (task->Status == tsDownloadComplete)
            Complete(*task, tsTaskComplete);
        return;
    }
    if (archives_.ZipActivity != zaIdle || archives_.ListingTarget != ltNone || archives_.Busy())
        return;
    const bool downloadEnded = task->Status == tsDownloadComplete;
    if (!task->ZipLast || downloadEnded)
        TakeWaiting(*task);
    if (downloadEnded && pending_.empty() && task->Queue.ArchiveCount() == 0) {
        if (skipped_)
            Fail(*task, QStringLiteral("The archive ") + archivePath_ +
                            QStringLiteral(" lacks files that could not be read when they were packed.\n"
                                           "Resume the task to fetch them again."));
        else
            Complete(*task, tsZipped);
        return;
    }
    if (task->ZipLast && !downloadEnded)
        return;
    if (pending_.empty() || !PackingDue(*task))
        return;
    Pack(*task);
}
