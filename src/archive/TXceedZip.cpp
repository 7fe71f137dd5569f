/*
 * Implements the zip component's operations on libzip handles: each public operation opens a
 * TXceedZipOperation guard, returns ZipResult::Busy when another operation already runs, and
 * otherwise works on archivePath() and FilesToProcess until the guard clears them. Adding and
 * extracting go to job classes; listing and deleting walk the entries here, pumping events and
 * checking Abort at each one. Deletions are written by libzip's commit with a cancel callback tied
 * to Abort.
 */
#include "archive/TXceedZip.h"

#include "archive/ZipAddJob.h"
#include "archive/ZipExtractJob.h"
#include "archive/ZipHandle.h"
#include "archive/ZipNameMatcher.h"
#include "archive/ZipResult.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

// Clears the abort flag and the names around every operation, whichever way it ends, and marks
// the component busy meanwhile. Events are processed while an operation runs, so a handler may try
// to start another one: that one is refused and leaves the running operation's state alone.
class TXceedZipOperation {
public:
    // nested_ records whether an operation was already running; only the outermost guard sets and
    // later resets the shared state.
    explicit TXceedZipOperation(TXceedZip& zip) : zip_(zip), nested_(zip.running_) {
        if (nested_)
            return;
        zip_.running_ = true;
        zip_.Abort = false;
    }
    ~TXceedZipOperation() {
        if (nested_)
            return;
        zip_.FilesToProcess.clear();
        zip_.Abort = false;
        zip_.running_ = false;
    }
    bool nested() const { return nested_; }

private:
    TXceedZip& zip_;
    bool nested_;
};

namespace {

// An archive without entries: only the end-of-central-directory record.
bool WriteEmptyArchive(const QString& path) {
    QByteArray record("PK\x05\x06", 4);
    record.append(18, '\0');
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(record);
    return file.commit();
}

} // namespace

void TXceedZip::pumpEvents() {
    if (!ProcessEvents || !QCoreApplication::instance())
        return;
    // Processing runs at most once per 20 ms: with calls at 0, 5 and 25 ms only the first and last
    // handle events; the first call ever passes because the timer is not yet valid.
    if (pumpTimer_.isValid() && pumpTimer_.elapsed() < 20)
        return;
    pumpTimer_.start();
    QCoreApplication::processEvents();
}

QString TXceedZip::baseDirectory() const {
    return BaseDirectory.isEmpty() ? QDir::currentPath() : QDir(BaseDirectory).absolutePath();
}

// An absolute ZipFileName is kept; a relative one joins the base folder and is cleaned, e.g. base
// /home/u with a/../b.zip gives /home/u/b.zip.
QString TXceedZip::archivePath() const {
    return ZipFileName.isEmpty() ? QString()
                                 : QDir::cleanPath(QDir(baseDirectory()).absoluteFilePath(ZipFileName));
}

int TXceedZip::AddFiles(int mode) {
    TXceedZipOperation scope(*this);
    if (scope.nested())
        return ZipResult::Busy;
    return ZipAddJob(*this, mode).run();
}

int TXceedZip::ExtractFiles(int mode) {
    TXceedZipOperation scope(*this);
    if (scope.nested())
        return ZipResult::Busy;
    return ZipExtractJob(*this, mode).run();
}

int TXceedZip::ListFiles() {
    TXceedZipOperation scope(*this);
    if (scope.nested())
        return ZipResult::Busy;
    ZipHandle archive;
    // A nonzero open result is itself the failure code and is returned as is.
    if (int result = archive.open(archivePath(), false))
        return result;
    const qint64 count = archive.entryCount();
    // An archive with no entries returns EmptyArchive before any matching; the command line's
    // probe accepts that as readable.
    if (count == 0)
        return ZipResult::EmptyArchive;
    const ZipNameMatcher matcher(FilesToProcess);
    bool listed = false;
    for (qint64 i = 0; i < count; ++i) {
        pumpEvents();
        if (aborted())
            return ZipResult::Aborted;
        const TXcdFileStats stats = archive.stats(zip_uint64_t(i));
        if (!matcher.matches(stats.FileName))
            continue;
        listed = true;
        if (OnListing)
            OnListing(*this, stats);
    }
    return listed ? ZipResult::Success : ZipResult::NothingToDo;
}

// This and EntryStats do not refuse when nested; their guard then leaves the running operation's
// state alone and they only read the archive.
int TXceedZip::EntryCount() {
    TXceedZipOperation scope(*this);
    ZipHandle archive;
    if (archive.open(archivePath(), false) != ZipResult::Success)
        return 0;
    return int(archive.entryCount());
}

TXcdFileStats TXceedZip::EntryStats(int index) {
    TXceedZipOperation scope(*this);
    ZipHandle archive;
    if (index < 0 || archive.open(archivePath(), false) != ZipResult::Success ||
        index >= archive.entryCount())
        return {};
    return archive.stats(zip_uint64_t(index));
}

int TXceedZip::DeleteFiles() {
    TXceedZipOperation scope(*this);
    if (scope.nested())
        return ZipResult::Busy;
    ZipHandle archive;
    // Existence is checked first, so a missing archive reports MissingArchive even when no names
    // are given.
    if (ZipFileName.isEmpty() || !QFileInfo::exists(archivePath()))
        return ZipResult::MissingArchive;
    // Without names nothing is deleted (an empty list never means "everything" here).
    if (FilesToProcess.isEmpty())
        return ZipResult::NothingToDo;
    if (int result = archive.open(archivePath(), true))
        return result;
    const qint64 count = archive.entryCount();
    const ZipNameMatcher matcher(FilesToProcess);
    qint64 deleted = 0;
    for (qint64 i = 0; i < count; ++i) {
        pumpEvents();
        if (aborted())
            return ZipResult::Aborted;
        const char* raw = zip_get_name(archive.get(), zip_uint64_t(i), 0);
        const QString name = raw ? QString::fromUtf8(raw) : QString();
        if (!matcher.matches(name))
            continue;
        if (OnDeleting)
            OnDeleting(*this, name);
        // An OnDeleting handler may set Abort, so the flag is checked again before the entry is
        // removed.
        if (aborted())
            return ZipResult::Aborted;
        if (zip_delete(archive.get(), zip_uint64_t(i)) != 0)
            return archive.lastResult();
        ++deleted;
    }
    if (deleted == 0)
        return ZipResult::NothingToDo;
    if (deleted == count) {
        // libzip would remove the archive file; the archive stays, empty, and is replaced in one
        // step so that it never goes missing.
        archive.discard();
        // QSaveFile replaces the file only on a successful commit; a failed write keeps the old
        // file and reports AccessDenied.
        return WriteEmptyArchive(archivePath()) ? ZipResult::Success : ZipResult::AccessDenied;
    }
    // The callback lets Abort cancel the rewrite while libzip writes the new archive.
    zip_register_cancel_callback_with_state(
        archive.get(), [](zip_t*, void* zip) { return static_cast<TXceedZip*>(zip)->aborted() ? 1 : 0; },
        nullptr, this);
    return archive.commit();
}
