#include "engine/archives/ZipPacker.h"

#include "archive/TXceedZip.h"
#include "engine/documents/TTKTask.h"
#include "pages/DisplayText.h"

#include <QCryptographicHash>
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

QString ZipPacker::JournalPath(const QString& zipPath) const {
    const QByteArray key =
        QCryptographicHash::hash(QDir::cleanPath(zipPath).toUtf8(), QCryptographicHash::Sha1);
    return archives_.TempFolder() + QStringLiteral("Packing/") + QString::fromLatin1(key.toHex()) +
           QStringLiteral(".lst");
}

TZipNode* ZipPacker::OpenTaskArchive(TTKTask& task) {
    TZipNode* node = archives_.OpenZip(task.Destination);
    if (!node)
        return nullptr;
    archive_ = node->Zip;
    archivePath_ = node->Zip->ZipPath;
    node->Zip->Extracted = true;
    RemoveStaleTempFiles(archivePath_);
    pending_.clear();
    sinceLastPack_.invalidate();
    lastPackMs_ = 0;
    // Files taken for packing by a run that ended without packing them (a crash) are packed first.
    QFile journal(JournalPath(archivePath_));
    if (journal.open(QIODevice::ReadOnly)) {
        while (!journal.atEnd()) {
            const QString line = QString::fromUtf8(journal.readLine()).chopped(1);
            const qsizetype tab = line.indexOf(QLatin1Char('\t'));
            const QString path = tab < 0 ? line : line.left(tab);
            if (!path.isEmpty() && QFileInfo(path).isFile())
                pending_.push_back(ZipDownloadedFile{path, tab < 0 ? QString() : line.mid(tab + 1)});
        }
    }
    return node;
}

void ZipPacker::RemoveStaleTempFiles(const QString& zipPath) {
    // The component writes a changed archive as "<archive>.XXXXXX" beside it and renames it over
    // the archive at the end; a crash leaves that file behind, without its closing directory. One
    // that has not changed for a while belongs to no running operation.
    const QFileInfo archive(zipPath);
    static const QRegularExpression suffix(QStringLiteral("^\\.[A-Za-z0-9]{6}$"));
    const QDateTime before = QDateTime::currentDateTime().addSecs(-StaleTempSeconds);
    const QFileInfoList beside = archive.absoluteDir().entryInfoList(
        {archive.fileName() + QStringLiteral(".*")}, QDir::Files | QDir::Hidden);
    for (const QFileInfo& file : beside) {
        if (file.isSymLink() || !suffix.match(file.fileName().mid(archive.fileName().size())).hasMatch() ||
            file.lastModified() > before)
            continue;
        // A complete archive under such a name is someone's copy, never a write cut short.
        TXceedZip probe;
        probe.ProcessEvents = false;
        probe.ZipFileName = file.absoluteFilePath();
        if (probe.EntryCount() == 0)
            QFile::remove(file.absoluteFilePath());
    }
}

void ZipPacker::TakeWaiting(TTKTask& task) {
    QList<ZipDownloadedFile> taken;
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
        taken.append(ZipDownloadedFile{path, FromPageText(title).left(255)});
    }
    if (taken.isEmpty())
        return;
    WriteJournal(taken);
    for (const ZipDownloadedFile& file : std::as_const(taken))
        pending_.push_back(file);
}

void ZipPacker::WriteJournal(const QList<ZipDownloadedFile>& added) {
    const QString path = JournalPath(archivePath_.isEmpty() ? archives_.Zip.ZipFileName : archivePath_);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile journal(path);
    if (!journal.open(QIODevice::WriteOnly | QIODevice::Append))
        return; // packing goes on without it; only a crash would lose these files
    QByteArray text;
    for (const ZipDownloadedFile& file : added) {
        QString comment = file.Comment;
        comment.replace(QLatin1Char('\t'), QLatin1Char(' '))
            .replace(QLatin1Char('\n'), QLatin1Char(' '))
            .replace(QLatin1Char('\r'), QLatin1Char(' '));
        text += file.LocalFile.toUtf8() + '\t' + comment.toUtf8() + '\n';
    }
    journal.write(text);
}

void ZipPacker::ClearJournal() {
    QFile::remove(JournalPath(archivePath_.isEmpty() ? archives_.Zip.ZipFileName : archivePath_));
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

void ZipPacker::Pack(TTKTask& task) {
    TZipObj* zip = archive_.data();
    if (!zip) {
        // The user closed the task's archive: it is opened again.
        const QString path = archivePath_.isEmpty() ? task.Destination : archivePath_;
        TZipNode* node = archives_.OpenZip(path);
        if (!node) {
            // A task without an archive path has nowhere to pack: its files are let go, so that
            // the run can still complete.
            pending_.clear();
            ClearJournal();
            return;
        }
        archive_ = zip = node->Zip;
        archivePath_ = zip->ZipPath;
    }
    archives_.ZipLock = 0;
    if (archives_.SelectedZip() != zip)
        archives_.Select(zip->Root());
    if (archives_.SelectedZip() != zip)
        return; // another archive could not be left now; the files wait for the next tick
    archives_.ZipLock = 1;
    archives_.AddingUserFiles = false;
    QList<ZipDownloadedFile> files(pending_.begin(), pending_.end());
    pending_.clear();
    QElapsedTimer took;
    took.start();
    archives_.AddDownloadedFiles(files);
    lastPackMs_ = took.elapsed();
    sinceLastPack_.start();
    ++operations_;
    // Packed, or dropped after a reported failure, as the archive view does with a failed add.
    ClearJournal();
    archives_.ZipLock = 0;
    archives_.AddingUserFiles = true;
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
        Complete(*task, tsZipped);
        return;
    }
    if (task->ZipLast && !downloadEnded)
        return;
    if (pending_.empty() || !PackingDue(*task))
        return;
    Pack(*task);
}
