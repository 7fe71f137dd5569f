/*
 * Carries out one add operation: names in FilesToProcess are expanded against the base folder into
 * candidate files, duplicates are dropped, and each candidate is staged as a libzip entry whose
 * data comes from a ZipFileSource callback. Nothing is read while staging; libzip pulls each file
 * through its source during the commit, so OnAdding, OnUpdating and OnStatus fire then, one file
 * at a time. Skipped files, a failed source and Abort shape the final result code.
 */
#include "archive/ZipAddJob.h"

#include "archive/TXceedZip.h"
#include "archive/ZipHandle.h"
#include "archive/ZipNameMatcher.h"
#include "archive/ZipResult.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The data of one file to add, opened only when libzip writes its entry, so that adding many
// files holds one file open at a time and each file's events come as it is packed.
struct ZipFileSource {
    ZipAddJob* job = nullptr;
    ZipAddJob::Candidate file;
    // Set when an entry of this name existed at staging; chooses OnUpdating over OnAdding.
    bool replacing = false;
    int fd = -1;
    bool opened = false; // the file has been opened once (it is closed after it is read)
    qint64 done = 0;
    // -1 after each open, so the first status of a pass always fires.
    int lastPercent = -1;
    // Holds the reason libzip fetches with ZIP_SOURCE_ERROR after a command returned -1.
    zip_error_t error;

    ZipFileSource() { zip_error_init(&error); }
    ~ZipFileSource() {
        if (fd >= 0)
            ::close(fd);
        zip_error_fini(&error);
    }

    TXcdFileStats stats() const {
        TXcdFileStats s;
        s.FileName = file.entry;
        s.Size = file.size;
        s.BytesDone = done;
        s.DateTime = file.modified;
        // With a known size the percent is done*100/size, e.g. 50 of 200 bytes gives 25; a
        // zero-size file shows 0 while closed with nothing read, 100 otherwise.
        s.Percent = file.size > 0 ? int(done * 100 / file.size) : (done == 0 && fd < 0 ? 0 : 100);
        return s;
    }

    // Unless forced, OnStatus fires only when the whole percent changes, so many small reads
    // within one percent raise one event.
    void status(bool force) {
        TXceedZip& zip = job->zip();
        const int percent = file.size > 0 ? int(done * 100 / file.size) : 100;
        if (zip.OnStatus && (force || percent != lastPercent)) {
            TXcdFileStats s = stats();
            s.Percent = percent;
            zip.OnStatus(zip, s);
        }
        lastPercent = percent;
        zip.pumpEvents();
    }

    // A cancellation is not recorded as a source failure, so run can report Aborted rather than
    // AccessDenied.
    zip_int64_t fail(int zipError, int systemError) {
        zip_error_set(&error, zipError, systemError);
        if (zipError != ZIP_ER_CANCELLED)
            job->sourceFailed();
        return -1;
    }

    // Opens the file once and takes its size from what was opened, so that the size written and
    // the bytes read belong to the same file even when its name has been given to a new one (a
    // page replaced by its conversion) since the names were gathered. libzip asks for the size
    // just before it opens a source, one source at a time.
    bool openFile() {
        // opened allows one attempt per open cycle: a failed open is not retried, and later calls
        // only report whether a descriptor is held.
        if (fd >= 0 || opened)
            return fd >= 0;
        opened = true;
        fd = ::open(QFile::encodeName(file.path).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        struct stat st {};
        if (::fstat(fd, &st) == 0)
            file.size = qint64(st.st_size);
        return true;
    }

    zip_int64_t command(void* data, zip_uint64_t length, zip_source_cmd_t cmd) {
        TXceedZip& zip = job->zip();
        switch (cmd) {
        case ZIP_SOURCE_OPEN: {
            const TXcdFileStats s = stats();
            if (replacing && zip.OnUpdating)
                zip.OnUpdating(zip, s);
            else if (!replacing && zip.OnAdding)
                zip.OnAdding(zip, s);
            zip.pumpEvents();
            if (zip.aborted())
                return fail(ZIP_ER_CANCELLED, 0);
            // A descriptor left open by STAT or an earlier pass is rewound, so each open reads
            // from the start.
            if (fd >= 0 && ::lseek(fd, 0, SEEK_SET) != 0)
                return fail(ZIP_ER_SEEK, errno);
            // A source closed after an earlier read is opened again from its path; clearing opened
            // permits that one new attempt.
            if (fd < 0) {
                opened = false;
                if (!openFile())
                    return fail(ZIP_ER_OPEN, errno);
            }
            done = 0;
            lastPercent = -1;
            return 0;
        }
        case ZIP_SOURCE_READ: {
            if (zip.aborted())
                return fail(ZIP_ER_CANCELLED, 0);
            // Reads stop at the size given to libzip: with size 10, done 8 and a 4096-byte request
            // only 2 bytes are read, and 0 marks the end even if the file grew.
            const zip_uint64_t left = file.size > done ? zip_uint64_t(file.size - done) : 0;
            const zip_uint64_t want = std::min(length, left);
            if (want == 0)
                return 0;
            ssize_t n;
            do {
                n = ::read(fd, data, size_t(want));
            } while (n < 0 && errno == EINTR);
            if (n < 0)
                return fail(ZIP_ER_READ, errno);
            done += n;
            status(false);
            return n;
        }
        case ZIP_SOURCE_CLOSE:
            if (fd >= 0)
                ::close(fd);
            fd = -1;
            // Forces a final status when 100% was not reported, e.g. for an empty file whose reads
            // returned 0 at once.
            if (lastPercent != 100)
                status(true);
            return 0;
        case ZIP_SOURCE_STAT: {
            zip_stat_t* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &error);
            if (!st)
                return -1;
            openFile(); // a failure shows when the source is opened
            zip_stat_init(st);
            st->size = zip_uint64_t(file.size);
            st->mtime = time_t(file.modified.toSecsSinceEpoch());
            st->valid = ZIP_STAT_SIZE | ZIP_STAT_MTIME;
            return sizeof(*st);
        }
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&error, data, length);
        case ZIP_SOURCE_FREE:
            // The ZipFileSource is owned through the job's sources_, so libzip freeing the source
            // must not delete it.
            return 0; // owned by the job
        case ZIP_SOURCE_SUPPORTS:
            return ZIP_SOURCE_SUPPORTS_READABLE;
        default:
            zip_error_set(&error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
        }
    }

    static zip_int64_t callback(void* self, void* data, zip_uint64_t length, zip_source_cmd_t cmd) {
        return static_cast<ZipFileSource*>(self)->command(data, length, cmd);
    }
};

// canonicalFilePath is empty for an archive that does not exist yet, which turns off the
// self-exclusion in consider. Extensions are trimmed, lowered and given a dot: '.ZIP; gz;;'
// becomes .zip and .gz.
ZipAddJob::ZipAddJob(TXceedZip& zip, int mode) : zip_(zip), mode_(mode) {
    base_ = zip_.baseDirectory();
    if (!zip_.ZipFileName.isEmpty())
        archivePath_ = QFileInfo(zip_.archivePath()).canonicalFilePath();
    archiveName_ = QFileInfo(archivePath_).fileName();
    for (const QString& ext : zip_.StoredExtensions.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        QString e = ext.trimmed().toLower();
        if (!e.isEmpty() && !e.startsWith(QLatin1Char('.')))
            e.prepend(QLatin1Char('.'));
        if (!e.isEmpty())
            storedExtensions_.append(e);
    }
}

ZipAddJob::~ZipAddJob() = default;

// Each skip is counted so run can return SkippedFiles; the reason given is always Unreadable.
void ZipAddJob::skip(const QString& name) {
    ++skipped_;
    if (zip_.OnSkippingFile)
        zip_.OnSkippingFile(zip_, TXcdSkipping{name, TXcdSkipReason::Unreadable});
}

// A relatively given name is stored relative to the base folder unless that climbs out; otherwise
// leading slashes go. With base /home/u, /home/u/docs/a.txt gives docs/a.txt and /etc/hosts gives
// etc/hosts.
QString ZipAddJob::entryNameFor(const QString& path) const {
    if (!zip_.UsePaths)
        return QFileInfo(path).fileName();
    if (relativeName_) {
        const QString relative = QDir(base_).relativeFilePath(path);
        if (!relative.startsWith(QLatin1String("../")) && relative != QLatin1String(".."))
            return relative;
    }
    QString entry = path;
    while (entry.startsWith(QLatin1Char('/')))
        entry.remove(0, 1);
    return entry;
}

// named marks a file given by its own name, added even when hidden; files found through folders or
// wildcards are left out when hidden unless IncludeHiddenFiles is set.
void ZipAddJob::consider(const QString& path, bool named) {
    const QFileInfo info(path);
    if (!archivePath_.isEmpty() && info.fileName() == archiveName_ &&
        info.canonicalFilePath() == archivePath_)
        return; // an archive is never packed into itself
    if (!info.isFile() || !info.isReadable()) {
        skip(path);
        return;
    }
    if (!named && !zip_.IncludeHiddenFiles && info.fileName().startsWith(QLatin1Char('.')))
        return;
    // The zip format holds no date before 1980: older files are kept with that date.
    const QDateTime first(QDate(1980, 1, 1), QTime(0, 0));
    QDateTime modified = info.lastModified();
    if (!modified.isValid() || modified < first)
        modified = first;
    // The limit is compared after the clamp, so with the default limit no file is left out for its
    // age.
    if (modified.date() < zip_.DateLimit)
        return;
    // Zip dates have a resolution of two seconds.
    modified = QDateTime::fromSecsSinceEpoch(modified.toSecsSinceEpoch() & ~qint64(1));
    candidates_.append(
        Candidate{info.absoluteFilePath(), entryNameFor(info.absoluteFilePath()), info.size(), modified});
}

void ZipAddJob::collect(const QString& folder, const QStringList& filters, bool recurse) {
    QDir::Filters which = QDir::Files | QDir::NoDotAndDotDot;
    if (zip_.IncludeHiddenFiles)
        which |= QDir::Hidden;
    QDirIterator it(folder, filters, which,
                    recurse ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
    QStringList found;
    while (it.hasNext())
        found.append(it.next());
    // Sorting gives a stable entry order whatever order the folder yields; an empty filter list
    // takes every file.
    std::sort(found.begin(), found.end());
    for (const QString& path : found)
        consider(path, false);
}

void ZipAddJob::gather(const QString& name) {
    if (name.isEmpty())
        return;
    // Set per given name, it applies to every file that name yields.
    relativeName_ = QDir::isRelativePath(name);
    const QString path = QDir::cleanPath(QDir(base_).absoluteFilePath(name));
    const QFileInfo info(path);
    if (ZipNameMatcher::hasWildcard(info.fileName())) {
        collect(info.absolutePath(), {info.fileName()}, zip_.Recurse);
    } else if (info.isDir()) {
        // Without recursion a folder gives the files directly inside it.
        collect(path, {}, zip_.Recurse);
    } else {
        consider(path, true);
    }
}

bool ZipAddJob::storedWithoutCompression(const QString& entry) const {
    if (zip_.Compression <= 0)
        return true;
    const QString lower = entry.toLower();
    return std::any_of(storedExtensions_.begin(), storedExtensions_.end(),
                       [&](const QString& ext) { return lower.endsWith(ext); });
}

int ZipAddJob::stage(ZipHandle& archive) {
    zip_t* za = archive.get();
    int staged = 0;
    for (const Candidate& file : std::as_const(candidates_)) {
        const QByteArray entry = file.entry.toUtf8();
        const zip_int64_t existing = zip_name_locate(za, entry.constData(), 0);
        // Mode 1 skips files without an entry; modes 1 and 2 skip files not newer than their
        // entry, so an entry dated 12:00:00 stays for a file changed at 12:00:00.
        if (mode_ == 1 || mode_ == 2) {
            if (existing < 0 && mode_ == 1)
                continue;
            if (existing >= 0) {
                zip_stat_t st;
                zip_stat_init(&st);
                if (zip_stat_index(za, zip_uint64_t(existing), 0, &st) == 0 && (st.valid & ZIP_STAT_MTIME) &&
                    file.modified.toSecsSinceEpoch() <= qint64(st.mtime))
                    continue; // the entry is as new as the file
            }
        }
        QByteArray comment;
        if (zip_.OnFileComment) {
            TXcdFileComment question{file.entry, {}};
            zip_.OnFileComment(zip_, question);
            comment = question.Comment.left(255).toUtf8();
        }
        // libzip 1.7.3 corrupts its memory when the comment of a replaced entry that already has one
        // is set: such an entry is deleted and added anew instead.
        if (existing >= 0 && !comment.isEmpty()) {
            zip_uint32_t oldLength = 0;
            if (zip_file_get_comment(za, zip_uint64_t(existing), &oldLength, ZIP_FL_ENC_RAW) &&
                oldLength > 0 && zip_delete(za, zip_uint64_t(existing)) != 0)
                return archive.lastResult();
        }
        auto source = std::make_unique<ZipFileSource>();
        source->job = this;
        source->file = file;
        source->replacing = existing >= 0;
        // After zip_file_add succeeds libzip holds src while sources_ keeps the object alive until
        // the job ends; on failure src is freed here and the unique_ptr deletes the object.
        zip_source_t* src = zip_source_function(za, &ZipFileSource::callback, source.get());
        if (!src)
            return archive.lastResult();
        const zip_int64_t index = zip_file_add(za, entry.constData(), src, ZIP_FL_OVERWRITE);
        if (index < 0) {
            zip_source_free(src);
            return archive.lastResult();
        }
        sources_.push_back(std::move(source));
        const auto at = zip_uint64_t(index);
        if (storedWithoutCompression(file.entry))
            zip_set_file_compression(za, at, ZIP_CM_STORE, 0);
        else
            zip_set_file_compression(za, at, ZIP_CM_DEFLATE, zip_uint32_t(qBound(1, zip_.Compression, 9)));
        // Entries get Unix regular-file mode 0644 whatever the file's own permissions.
        zip_file_set_external_attributes(za, at, 0, ZIP_OPSYS_UNIX, zip_uint32_t(S_IFREG | 0644) << 16);
        zip_file_set_mtime(za, at, time_t(file.modified.toSecsSinceEpoch()), 0);
        if (!comment.isEmpty())
            zip_file_set_comment(za, at, comment.constData(), zip_uint16_t(comment.size()), ZIP_FL_ENC_UTF_8);
        ++staged;
        if ((staged & 255) == 0)
            zip_.pumpEvents();
        if (zip_.aborted())
            return ZipResult::Aborted;
    }
    return staged > 0 ? ZipResult::Success : ZipResult::NothingToDo;
}

int ZipAddJob::run() {
    if (zip_.ZipFileName.isEmpty())
        return ZipResult::MissingArchive;
    for (const QString& name : std::as_const(zip_.FilesToProcess)) {
        gather(name);
        zip_.pumpEvents();
        if (zip_.aborted())
            return ZipResult::Aborted;
    }
    // The same file named twice is added once; two files under one entry name cannot both be kept.
    QSet<QString> seenPaths;
    QHash<QString, QString> pathOfEntry;
    QList<Candidate> unique;
    for (const Candidate& file : std::as_const(candidates_)) {
        if (seenPaths.contains(file.path))
            continue;
        seenPaths.insert(file.path);
        auto it = pathOfEntry.constFind(file.entry);
        // /a/x.txt and /b/x.txt added without paths both become x.txt, so the whole add fails with
        // RepeatedNames before the archive is opened.
        if (it != pathOfEntry.constEnd())
            return ZipResult::RepeatedNames;
        pathOfEntry.insert(file.entry, file.path);
        unique.append(file);
    }
    candidates_ = unique;
    if (candidates_.isEmpty())
        return skipped_ > 0 ? ZipResult::SkippedFiles : ZipResult::NothingToDo;

    ZipHandle archive;
    if (int result = archive.open(zip_.archivePath(), true))
        return result;
    int result = stage(archive);
    if (result == ZipResult::NothingToDo)
        return skipped_ > 0 ? ZipResult::SkippedFiles : ZipResult::NothingToDo;
    if (result != ZipResult::Success)
        return result;
    zip_register_cancel_callback_with_state(
        archive.get(), [](zip_t*, void* zip) { return static_cast<TXceedZip*>(zip)->aborted() ? 1 : 0; },
        nullptr, &zip_);
    // The commit reads and writes the files; its failure becomes Aborted when Abort is set, or
    // AccessDenied when a source failed and the disk was not full.
    result = archive.commit();
    if (result != ZipResult::Success) {
        if (zip_.aborted())
            return ZipResult::Aborted;
        if (sourceFailed_ && result != ZipResult::DiskFull)
            return ZipResult::AccessDenied;
        return result;
    }
    return skipped_ > 0 ? ZipResult::SkippedFiles : ZipResult::Success;
}
