/*
 * Owns one libzip archive and turns libzip's entry data into TXcdFileStats. open replaces any
 * earlier archive and resets the cached date fields. stats reads those raw fields from disk only
 * on its first call after opening read-only, and uses them to override dates libzip would
 * misreport. Changes reach the file only through commit; otherwise discard, also run by the
 * destructor, drops them.
 */
#include "archive/ZipHandle.h"

#include "archive/ZipDosStamps.h"
#include "archive/ZipResult.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <sys/stat.h>

ZipHandle::~ZipHandle() {
    discard();
}

void ZipHandle::discard() {
    if (za_)
        zip_discard(za_);
    za_ = nullptr;
}

int ZipHandle::open(const QString& path, bool forWriting) {
    // Reopening drops the previous archive and any unsaved changes first.
    discard();
    if (path.isEmpty())
        return ZipResult::MissingArchive;
    const QFileInfo info(path);
    if (!forWriting && !info.exists())
        return ZipResult::MissingArchive;
    if (info.isDir())
        return ZipResult::AccessDenied;
    int error = 0;
    // Cleared so that ZipResultFromLibzip sees only the system error left by this zip_open.
    errno = 0;
    za_ = zip_open(QFile::encodeName(path).constData(), forWriting ? ZIP_CREATE : ZIP_RDONLY, &error);
    if (!za_)
        return ZipResultFromLibzip(error, errno);
    path_ = path;
    readOnly_ = !forWriting;
    stampsRead_ = false;
    stamps_.clear();
    return ZipResult::Success;
}

qint64 ZipHandle::entryCount() const {
    return za_ ? zip_get_num_entries(za_, 0) : 0;
}

// A value of -1 means the time could not be formed. Dates before 1980 or after 2107 cannot be
// stored in a zip entry, so they also become 1 January 1980; for example, mtime 0 (1970) does.
QDateTime ZipEntryDateTime(time_t mtime) {
    const QDateTime first(QDate(1980, 1, 1), QTime(0, 0));
    if (mtime == time_t(-1))
        return first;
    const QDateTime when = QDateTime::fromSecsSinceEpoch(qint64(mtime));
    if (!when.isValid() || when < first || when.date().year() > 2107)
        return first;
    return when;
}

TXcdFileStats ZipHandle::stats(zip_uint64_t index) const {
    TXcdFileStats s;
    zip_stat_t st;
    zip_stat_init(&st);
    // When the entry cannot be read, the default TXcdFileStats is returned.
    if (!za_ || zip_stat_index(za_, index, 0, &st) != 0)
        return s;
    if (st.valid & ZIP_STAT_NAME)
        s.FileName = QString::fromUtf8(st.name);
    if (st.valid & ZIP_STAT_SIZE)
        s.Size = qint64(st.size);
    if (st.valid & ZIP_STAT_COMP_SIZE)
        s.PackedSize = qint64(st.comp_size);
    if (st.valid & ZIP_STAT_CRC)
        s.Checksum = st.crc;
    s.DateTime = ZipEntryDateTime((st.valid & ZIP_STAT_MTIME) ? st.mtime : time_t(-1));
    // Raw fields are used only for archives opened read-only. An entry outside the list, which
    // includes the case where the list could not be read, keeps libzip's date.
    if (readOnly_) {
        if (!stampsRead_) {
            stamps_ = ReadZipDosStamps(path_, entryCount());
            stampsRead_ = true;
        }
        if (index < zip_uint64_t(stamps_.size()) && !IsValidDosStamp(stamps_.at(qsizetype(index))))
            s.DateTime = QDateTime(QDate(1980, 1, 1), QTime(0, 0));
    }
    if (st.valid & ZIP_STAT_ENCRYPTION_METHOD)
        s.Encrypted = st.encryption_method != ZIP_EM_NONE;
    // The rounded percentage saved: for example, Size 1000 and PackedSize 333 give 100 - 33 = 67.
    // An entry that did not shrink gets no ratio from here, and the bound then keeps any value
    // within 0 to 100.
    if (s.Size > 0 && s.PackedSize < s.Size)
        s.Ratio = int(100 - (s.PackedSize * 100 + s.Size / 2) / s.Size);
    s.Ratio = qBound(0, s.Ratio, 100);

    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(za_, index, 0, &opsys, &attributes) == 0) {
        // The low six bits are taken as attribute flags. For Unix entries, the file mode lives in
        // the high 16 bits.
        s.Attributes = attributes & 0x3f;
        if (opsys == ZIP_OPSYS_UNIX) {
            const mode_t mode = mode_t(attributes >> 16);
            if (S_ISDIR(mode))
                s.Attributes |= xfaFolder;
            if (mode != 0 && !(mode & S_IWUSR))
                s.Attributes |= xfaReadOnly;
        }
    }
    // A trailing slash marks a folder whatever system stored the entry.
    if (s.FileName.endsWith(QLatin1Char('/')))
        s.Attributes |= xfaFolder;

    zip_uint32_t length = 0;
    if (const char* comment = zip_file_get_comment(za_, index, &length, 0))
        s.Comment = QString::fromUtf8(comment, int(length)).left(255);
    return s;
}

bool ZipHandle::isSymbolicLink(zip_uint64_t index) const {
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (!za_ || zip_file_get_external_attributes(za_, index, 0, &opsys, &attributes) != 0)
        return false;
    if (opsys != ZIP_OPSYS_UNIX)
        return false;
    return S_ISLNK(mode_t(attributes >> 16));
}

int ZipHandle::lastResult() const {
    if (!za_)
        return ZipResult::GeneralError;
    zip_error_t* error = zip_get_error(za_);
    return ZipResultFromLibzip(zip_error_code_zip(error), zip_error_code_system(error));
}

int ZipHandle::commit() {
    if (!za_)
        return ZipResult::GeneralError;
    // On failure za_ is kept, so a later discard or the destructor still releases it.
    if (zip_close(za_) != 0)
        return lastResult(); // the handle stays valid; the destructor discards it
    za_ = nullptr;
    return ZipResult::Success;
}
