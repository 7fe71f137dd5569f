/*
 * Extracts the selected archive entries below a target folder. run opens the archive, picks
 * entries whose names the matcher accepts, and rejects the whole set in checkSizes before anything
 * is created. It then creates and canonicalises the target, and for each entry filters out links,
 * encrypted entries and unsafe names. Next it builds parent folders through makeFolder, asks
 * mayReplace whether an existing file may go, and streams the data through writeEntry.
 * canonicalTarget_ is set in run before any makeFolder or writeEntry call uses it. Each skip is
 * counted so the run ends with SkippedFiles instead of Success.
 */
#include "archive/ZipExtractJob.h"

#include "archive/TXceedZip.h"
#include "archive/ZipHandle.h"
#include "archive/ZipNameMatcher.h"
#include "archive/ZipResult.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStorageInfo>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Equal to 1 MiB; the per-entry and total ratio checks in checkSizes apply only above this size.
constexpr qint64 kRatioFloor = 1 << 20; // entries smaller than this may have any ratio

// Turns an errno from writing into a result: errors IsDiskFullError accepts become DiskFull, and
// any other error becomes AccessDenied.
int WriteErrorResult(int error) {
    return IsDiskFullError(error) ? ZipResult::DiskFull : ZipResult::AccessDenied;
}

// write may store fewer bytes than asked, so the loop continues from where it stopped. On failure
// errno is left untouched for the caller to read.
bool WriteAll(int fd, const char* data, qint64 size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // Any error other than an interrupted call ends the write.
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

} // namespace

// A relative ExtractDirectory is resolved against the base directory and cleaned. For example,
// base /home/u with out/../x gives /home/u/x; an empty one means the base itself.
ZipExtractJob::ZipExtractJob(TXceedZip& zip, int mode) : zip_(zip), mode_(mode) {
    const QString base = zip_.baseDirectory();
    target_ = zip_.ExtractDirectory.isEmpty()
                  ? base
                  : QDir::cleanPath(QDir(base).absoluteFilePath(zip_.ExtractDirectory));
}

void ZipExtractJob::skip(const QString& name, TXcdSkipReason reason) {
    ++skipped_;
    if (zip_.OnSkippingFile)
        zip_.OnSkippingFile(zip_, TXcdSkipping{name, reason});
}

// Returns false when a step is an existing non-folder, cannot be created, or is a link that
// resolves outside canonicalTarget_. For example, for a/b where a links to /etc, the first step
// fails. An empty relativeFolder succeeds without creating anything.
bool ZipExtractJob::makeFolder(const QString& relativeFolder) const {
    // Step by step, so that a link already present in the target cannot lead a new folder outside.
    QString path = canonicalTarget_;
    for (const QString& step : relativeFolder.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        path += QLatin1Char('/') + step;
        const QFileInfo info(path);
        if (info.isSymLink()) {
            const QString canonical = info.canonicalFilePath();
            if (canonical.isEmpty() || !QFileInfo(canonical).isDir() ||
                !(canonical == canonicalTarget_ || canonical.startsWith(canonicalTarget_ + QLatin1Char('/'))))
                return false;
            continue;
        }
        if (info.isDir())
            continue;
        if (info.exists() || ::mkdir(QFile::encodeName(path).constData(), 0755) != 0)
            return false;
    }
    return true;
}

// Stops with UnreasonableSize when an entry exceeds MaxEntrySize, or when an entry over 1 MiB
// expands more than MaxRatio times. For example, 10 MiB packed into 10 KiB is a ratio of 1024. The
// same applies when the running total grows too large relative to the archive file. Entries libzip
// cannot stat are left out of the total.
int ZipExtractJob::checkSizes(ZipHandle& archive, const QList<zip_uint64_t>& selected) const {
    const qint64 archiveSize = QFileInfo(zip_.archivePath()).size();
    qint64 total = 0;
    for (zip_uint64_t index : selected) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(archive.get(), index, 0, &st) != 0)
            continue;
        // Clamped to 2^62 so that an absurd 64-bit size cannot turn negative as a qint64 and slip
        // past the limits.
        const qint64 size =
            (st.valid & ZIP_STAT_SIZE) ? qint64(std::min<zip_uint64_t>(st.size, 1ULL << 62)) : 0;
        const qint64 packed =
            (st.valid & ZIP_STAT_COMP_SIZE) ? qint64(std::min<zip_uint64_t>(st.comp_size, 1ULL << 62)) : 0;
        if (size > zip_.MaxEntrySize)
            return ZipResult::UnreasonableSize;
        if (size > kRatioFloor && size / std::max<qint64>(packed, 1) > zip_.MaxRatio)
            return ZipResult::UnreasonableSize;
        total += size;
        if (total > zip_.MaxEntrySize && total / std::max<qint64>(archiveSize, 1) > zip_.MaxRatio)
            return ZipResult::UnreasonableSize;
    }
    // Entries that share their data (overlapping entries) pass one by one but not together.
    if (total > kRatioFloor && total / std::max<qint64>(archiveSize, 1) > zip_.MaxRatio)
        return ZipResult::UnreasonableSize;
    // The free-space test runs only when the filesystem reports a usable figure.
    const QStorageInfo storage(target_);
    if (storage.isValid() && storage.bytesAvailable() >= 0 && total > storage.bytesAvailable())
        return ZipResult::DiskFull;
    return ZipResult::Success;
}

// In modes 1 and 2 the date test comes before the Overwrite policy, so even xowAlways keeps files
// that are not older than their entry.
int ZipExtractJob::mayReplace(const QString& path, const TXcdFileStats& stats) {
    const QFileInfo existing(path);
    if (!existing.exists() && !existing.isSymLink())
        return mode_ == 1 ? 1 : 0; // freshening touches only files that exist
    // A real folder where the file should go is never replaced and counts as a skip.
    if (existing.isDir() && !existing.isSymLink()) {
        skip(stats.FileName, TXcdSkipReason::UnsafeName);
        return 1;
    }
    if (mode_ == 1 || mode_ == 2) {
        // Only files older than their entry are replaced (zip dates have two-second steps).
        if (existing.lastModified().toSecsSinceEpoch() >= (stats.DateTime.toSecsSinceEpoch() & ~qint64(1)))
            return 1;
    }
    if (replaceAll_ || zip_.Overwrite == xowAlways)
        return 0;
    if (zip_.Overwrite == xowNever || !zip_.OnReplace)
        return 1;
    TXcdReplace question;
    question.ExistingPath = path;
    zip_.OnReplace(zip_, question);
    switch (question.Reply) {
    // Only All sets replaceAll_, which stops the question for the rest of this run.
    case TXcdReplaceReply::Yes:
        return 0;
    case TXcdReplaceReply::All:
        replaceAll_ = true;
        return 0;
    case TXcdReplaceReply::Cancel:
        return ZipResult::Aborted;
    case TXcdReplaceReply::No:
        break;
    }
    return 1;
}

// Writes to a hidden temporary file beside the target and renames it into place only after every
// byte has been checked. On any failure, fail closes both files and removes the temporary, so
// nothing partial is left at the path.
int ZipExtractJob::writeEntry(ZipHandle& archive, zip_uint64_t index, const TXcdFileStats& stats,
                              const QString& path) {
    zip_file_t* entry = zip_fopen_index(archive.get(), index, 0);
    if (!entry)
        return archive.lastResult();
    const QFileInfo info(path);
    const QString temporary = info.absolutePath() + QLatin1String("/.") + info.fileName() +
                              QLatin1String(".tarvik-") +
                              QString::number(QRandomGenerator::global()->generate(), 16);
    const QByteArray temporaryName = QFile::encodeName(temporary);
    // O_EXCL and O_NOFOLLOW refuse an existing file or link that already has the temporary name.
    const int fd =
        ::open(temporaryName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        const int error = errno;
        zip_fclose(entry);
        return WriteErrorResult(error);
    }
    auto fail = [&](int result) {
        ::close(fd);
        ::unlink(temporaryName.constData());
        zip_fclose(entry);
        return result;
    };
    std::vector<char> buffer(256 * 1024);
    TXcdFileStats progress = stats;
    int lastPercent = -1;
    for (;;) {
        if (zip_.aborted())
            return fail(ZipResult::Aborted);
        // Reads in 256 KiB pieces, checking for abort before each piece and pumping events after
        // it.
        const zip_int64_t n = zip_fread(entry, buffer.data(), buffer.size());
        if (n < 0) {
            zip_error_t* error = zip_file_get_error(entry);
            return fail(ZipResultFromLibzip(zip_error_code_zip(error), zip_error_code_system(error)));
        }
        if (n == 0)
            break;
        progress.BytesDone += n;
        // The data may not grow past the size the entry declares.
        if (progress.BytesDone > stats.Size)
            return fail(ZipResult::UnreasonableSize);
        if (!WriteAll(fd, buffer.data(), n))
            return fail(WriteErrorResult(errno));
        // For example, Size 1000000 after 262144 bytes gives 26. Status is sent only when the
        // percentage changes, and an empty entry counts as 100.
        const int percent = stats.Size > 0 ? int(progress.BytesDone * 100 / stats.Size) : 100;
        if (percent != lastPercent && zip_.OnStatus) {
            progress.Percent = percent;
            zip_.OnStatus(zip_, progress);
        }
        lastPercent = percent;
        zip_.pumpEvents();
    }
    // Data shorter than the declared size is treated as damaged.
    if (progress.BytesDone != stats.Size)
        return fail(ZipResult::BadArchiveData);
    // A zero-byte entry never enters the reporting branch, so its single 100 % report is sent
    // here.
    if (lastPercent < 0 && zip_.OnStatus) {
        progress.Percent = 100;
        zip_.OnStatus(zip_, progress);
    }
    const qint64 seconds = stats.DateTime.toSecsSinceEpoch();
    // Access and modification times both become the entry's date. A failure here is ignored and
    // does not stop the file.
    const timespec times[2] = {{time_t(seconds), 0}, {time_t(seconds), 0}};
    ::futimens(fd, times);
    // close can still report a failed write, so its result decides success.
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temporaryName.constData());
        zip_fclose(entry);
        return WriteErrorResult(error);
    }
    zip_fclose(entry);
    // rename() replaces a link in the way rather than writing through it.
    if (::rename(temporaryName.constData(), QFile::encodeName(path).constData()) != 0) {
        const int error = errno;
        ::unlink(temporaryName.constData());
        return WriteErrorResult(error);
    }
    return ZipResult::Success;
}

// Returns EmptyArchive for an archive with no entries and NothingToDo when no name matches. The
// target folder is made only after checkSizes has passed.
int ZipExtractJob::run() {
    ZipHandle archive;
    if (int result = archive.open(zip_.archivePath(), false))
        return result;
    const qint64 count = archive.entryCount();
    if (count == 0)
        return ZipResult::EmptyArchive;
    const ZipNameMatcher matcher(zip_.FilesToProcess);
    QList<zip_uint64_t> selected;
    for (qint64 i = 0; i < count; ++i) {
        const char* name = zip_get_name(archive.get(), zip_uint64_t(i), 0);
        if (name && matcher.matches(QString::fromUtf8(name)))
            selected.append(zip_uint64_t(i));
    }
    if (selected.isEmpty())
        return ZipResult::NothingToDo;
    if (int result = checkSizes(archive, selected))
        return result;
    if (!QDir().mkpath(target_))
        return ZipResult::AccessDenied;
    canonicalTarget_ = QFileInfo(target_).canonicalFilePath();
    if (canonicalTarget_.isEmpty())
        return ZipResult::AccessDenied;

    for (zip_uint64_t index : std::as_const(selected)) {
        zip_.pumpEvents();
        if (zip_.aborted())
            return ZipResult::Aborted;
        const TXcdFileStats stats = archive.stats(index);
        if (archive.isSymbolicLink(index)) {
            skip(stats.FileName, TXcdSkipReason::SymbolicLink);
            continue;
        }
        if (stats.Encrypted) {
            skip(stats.FileName, TXcdSkipReason::Encrypted);
            continue;
        }
        const bool folderEntry = stats.FileName.endsWith(QLatin1Char('/'));
        // Without UsePaths, folder entries are dropped silently rather than counted as skips.
        if (folderEntry && !zip_.UsePaths)
            continue;
        // An empty result from SafeExtractPath means the name cannot be placed safely below the
        // target.
        const QString relative = SafeExtractPath(stats.FileName, zip_.UsePaths);
        if (relative.isEmpty()) {
            skip(stats.FileName, TXcdSkipReason::UnsafeName);
            continue;
        }
        if (folderEntry) {
            if (!makeFolder(relative))
                skip(stats.FileName, TXcdSkipReason::UnsafeName);
            continue;
        }
        const int slash = relative.lastIndexOf(QLatin1Char('/'));
        // A slash at position 0 needs no parent folder.
        if (slash > 0 && !makeFolder(relative.left(slash))) {
            skip(stats.FileName, TXcdSkipReason::UnsafeName);
            continue;
        }
        const QString path = canonicalTarget_ + QLatin1Char('/') + relative;
        // A result of 1 leaves the file as it is, 0 lets it be written, and any other value is a
        // result that ends the run.
        const int decision = mayReplace(path, stats);
        if (decision == 1)
            continue;
        if (decision != 0)
            return decision;
        if (zip_.OnExtracting)
            zip_.OnExtracting(zip_, stats);
        // OnExtracting may request an abort, so it is checked again before writing.
        if (zip_.aborted())
            return ZipResult::Aborted;
        if (int result = writeEntry(archive, index, stats, path))
            return result;
    }
    return skipped_ > 0 ? ZipResult::SkippedFiles : ZipResult::Success;
}
