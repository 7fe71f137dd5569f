#include "engine/run/ParseJournal.h"

#include "engine/documents/TTKTask.h"
#include "pages/PageFile.h"
#include "platform/FileDescriptor.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

// A journal file holds a few hundred small pages before the next one is begun, so that a file
// goes soon after its pages are recorded.
constexpr qint64 kJournalFileSize = 1024 * 1024;
const QString kJournalSuffix = QStringLiteral(".journal");
// The first entries' ending, from when each page had a file of its own in the journal.
const QString kOldEntrySuffix = QStringLiteral(".htm");

// What precedes each downloaded text in a journal file.
struct RecordHead {
    char magic[4];
    std::uint32_t headSize;
    char key[20];       // the address hash
    char converted[20]; // the converted text's hash
    std::uint64_t device;
    std::uint64_t inode;
    std::int64_t bornSeconds;
    std::uint32_t bornNanoseconds;
    std::uint32_t bornKnown;
    std::int64_t size; // of the text that follows
    // Set once the page file holds the whole conversion: from then on only a file that holds
    // that conversion was made from this record.
    std::uint32_t done;
    std::uint32_t reserved;
};
static_assert(sizeof(RecordHead) == 96);
constexpr char kMagic[4] = {'T', 'P', 'J', '1'};

bool stopBeforeRewriting = false;

} // namespace

void ParseJournal::StopBeforeRewritingForTesting(bool stop) {
    stopBeforeRewriting = stop;
}

bool ParseJournal::FileIdentity::SameAs(const FileIdentity& other) const {
    if (inode == 0 || inode != other.inode || device != other.device)
        return false;
    // A number freed by a file is soon given to another: its birth tells them apart.
    return !bornKnown || !other.bornKnown ||
           (bornSeconds == other.bornSeconds && bornNanoseconds == other.bornNanoseconds);
}

ParseJournal::Entries::~Entries() {
    if (fd >= 0)
        ::close(fd);
}

ParseJournal::ParseJournal(const QString& folder) : folder_(folder), entries_(std::make_shared<Entries>()) {}

ParseJournal ParseJournal::Of(const TTKTask& task) {
    return ParseJournal(QFileInfo(task.FilePath).absolutePath() + "/" + task.TaskName + ".parse/");
}

ParseJournal::Digest ParseJournal::DigestOf(const QByteArray& text) {
    const QByteArray hash = QCryptographicHash::hash(text, QCryptographicHash::Sha1);
    Digest digest{};
    std::copy_n(hash.constData(), std::min<qsizetype>(hash.size(), qsizetype(digest.size())), digest.begin());
    return digest;
}

QByteArray ParseJournal::KeyOf(const QByteArray& url) {
    return QCryptographicHash::hash(url.toLower(), QCryptographicHash::Sha1);
}

ParseJournal::FileIdentity ParseJournal::IdentityOf(int fd, const char* path, qint64* size, bool* shared) {
    FileIdentity identity;
    struct statx info {};
    if (::statx(fd >= 0 ? fd : AT_FDCWD, path, fd >= 0 ? AT_EMPTY_PATH : 0,
                STATX_INO | STATX_BTIME | STATX_SIZE | STATX_NLINK, &info) != 0)
        return identity;
    identity.device = (std::uint64_t(info.stx_dev_major) << 32) | info.stx_dev_minor;
    identity.inode = info.stx_ino;
    if (info.stx_mask & STATX_BTIME) {
        identity.bornKnown = 1;
        identity.bornSeconds = info.stx_btime.tv_sec;
        identity.bornNanoseconds = info.stx_btime.tv_nsec;
    }
    if (size)
        *size = qint64(info.stx_size);
    if (shared)
        *shared = info.stx_nlink > 1;
    return identity;
}

QString ParseJournal::JournalPath(int number) const {
    return folder_ + QString::asprintf("%08d", number) + kJournalSuffix;
}

void ParseJournal::ScanLocked() const {
    Entries& e = *entries_;
    if (e.scanned)
        return;
    e.scanned = true;
    const QByteArray native = QFile::encodeName(folder_);
    DIR* dir = ::opendir(native.constData());
    if (!dir)
        return;
    std::vector<int> numbers;
    while (const dirent* entry = ::readdir(dir)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (name.endsWith(kJournalSuffix)) {
            bool ok = false;
            const int number = name.chopped(kJournalSuffix.size()).toInt(&ok);
            if (ok && number > 0)
                numbers.push_back(number);
        } else if (name.endsWith(kOldEntrySuffix) && name.indexOf('-') > 0) {
            e.oldEntries.insert(name.left(name.indexOf('-')));
        }
    }
    ::closedir(dir);
    std::sort(numbers.begin(), numbers.end());
    for (const int number : numbers) {
        e.journals[number];
        e.nextNumber = number + 1;
        ForEachRecord(number, [&](const QByteArray& key, const Record& record) {
            // A later record of the same page replaces an earlier one.
            const auto earlier = e.leftovers.constFind(key);
            if (earlier != e.leftovers.cend())
                --e.journals[earlier->journal].pending;
            e.leftovers.insert(key, record);
            ++e.journals[number].pending;
        });
    }
}

void ParseJournal::ForEachRecord(int number,
                                 const std::function<void(const QByteArray&, const Record&)>& take) const {
    const int fd = ::open(QFile::encodeName(JournalPath(number)).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat info {};
    const qint64 end = ::fstat(fd, &info) == 0 ? qint64(info.st_size) : 0;
    // Records follow each other; one cut short by a stop ends the file.
    for (qint64 at = 0;;) {
        RecordHead head{};
        if (at + qint64(sizeof head) > end ||
            !ReadAllAt(fd, reinterpret_cast<char*>(&head), sizeof head, at) ||
            std::memcmp(head.magic, kMagic, sizeof kMagic) != 0 || head.headSize != sizeof head ||
            head.size < 0 || head.size > end - at - qint64(sizeof head))
            break;
        Record record;
        record.journal = number;
        record.offset = at + qint64(sizeof head);
        record.size = head.size;
        std::memcpy(record.converted.data(), head.converted, sizeof head.converted);
        record.file.device = head.device;
        record.file.inode = head.inode;
        record.file.bornSeconds = head.bornSeconds;
        record.file.bornNanoseconds = head.bornNanoseconds;
        record.file.bornKnown = head.bornKnown;
        record.done = head.done != 0;
        take(QByteArray(head.key, sizeof head.key), record);
        at = record.offset + record.size;
    }
    ::close(fd);
}

void ParseJournal::ReleaseLocked(int number) const {
    Entries& e = *entries_;
    const auto journal = e.journals.find(number);
    if (journal == e.journals.end() || --journal->second.pending > 0)
        return;
    if (number == e.current) {
        // Emptied rather than removed: the next records go into it.
        if (::ftruncate(e.fd, 0) == 0)
            e.currentSize = 0;
        return;
    }
    ::unlink(QFile::encodeName(JournalPath(number)).constData());
    e.journals.erase(journal);
}

bool ParseJournal::AppendLocked(Record& record, const QByteArray& key, const QByteArray& downloaded) const {
    Entries& e = *entries_;
    if (e.fd >= 0 && e.currentSize >= kJournalFileSize) {
        ::close(e.fd);
        e.fd = -1;
        const int full = e.current;
        e.current = -1;
        if (e.journals[full].pending == 0) {
            ::unlink(QFile::encodeName(JournalPath(full)).constData());
            e.journals.erase(full);
        }
    }
    if (e.fd < 0) {
        const int number = e.nextNumber++;
        const QByteArray path = QFile::encodeName(JournalPath(number));
        const auto create = [&] {
            return ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        };
        e.fd = create();
        if (e.fd < 0 && errno == ENOENT && QDir().mkpath(folder_))
            e.fd = create();
        if (e.fd < 0)
            return false;
        e.current = number;
        e.currentSize = 0;
        e.journals[number];
    }
    RecordHead head{};
    std::memcpy(head.magic, kMagic, sizeof kMagic);
    head.headSize = sizeof head;
    std::memcpy(head.key, key.constData(), std::min<std::size_t>(sizeof head.key, std::size_t(key.size())));
    std::memcpy(head.converted, record.converted.data(), sizeof head.converted);
    head.device = record.file.device;
    head.inode = record.file.inode;
    head.bornSeconds = record.file.bornSeconds;
    head.bornNanoseconds = record.file.bornNanoseconds;
    head.bornKnown = record.file.bornKnown;
    head.size = downloaded.size();
    // Head and text in one write: a record is mostly a small page.
    iovec parts[2] = {{&head, sizeof head},
                      {const_cast<char*>(downloaded.constData()), size_t(downloaded.size())}};
    const qint64 whole = qint64(sizeof head) + downloaded.size();
    ssize_t n;
    do
        n = ::pwritev(e.fd, parts, 2, e.currentSize);
    while (n < 0 && errno == EINTR);
    bool written = n == whole;
    if (!written && n >= 0) {
        // Rarely taken: the rest after a short write.
        QByteArray rest(reinterpret_cast<const char*>(&head), sizeof head);
        rest += downloaded;
        written = WriteAllAt(e.fd, rest.constData() + n, whole - n, e.currentSize + n);
    }
    if (!written) {
        // A record cut short must not stand before the next one.
        if (::ftruncate(e.fd, e.currentSize) != 0) {
            ::close(e.fd);
            e.fd = -1;
            e.current = -1;
        }
        return false;
    }
    record.journal = e.current;
    record.offset = e.currentSize + qint64(sizeof head);
    record.size = downloaded.size();
    e.currentSize += whole;
    ++e.journals[e.current].pending;
    return true;
}

void ParseJournal::MarkDone(const Record& record) const {
    std::lock_guard<std::mutex> lock(entries_->mutex);
    const Entries& e = *entries_;
    const std::uint32_t done = 1;
    const qint64 at = record.offset - qint64(sizeof(RecordHead)) + qint64(offsetof(RecordHead, done));
    if (record.journal == e.current && e.fd >= 0) {
        WriteAllAt(e.fd, reinterpret_cast<const char*>(&done), sizeof done, at);
        return;
    }
    const int fd = ::open(QFile::encodeName(JournalPath(record.journal)).constData(), O_WRONLY | O_CLOEXEC);
    if (fd >= 0) {
        WriteAllAt(fd, reinterpret_cast<const char*>(&done), sizeof done, at);
        ::close(fd);
    }
}

std::optional<QByteArray> ParseJournal::ReadLocked(const Record& record) const {
    QByteArray text(record.size, Qt::Uninitialized);
    const int fd = ::open(QFile::encodeName(JournalPath(record.journal)).constData(), O_RDONLY | O_CLOEXEC);
    const bool read = fd >= 0 && ReadAllAt(fd, text.data(), record.size, record.offset);
    if (fd >= 0)
        ::close(fd);
    return read ? std::optional<QByteArray>(text) : std::nullopt;
}

QByteArray ParseJournal::OldEntryText(const QByteArray& key, const QByteArray& fileText) const {
    // The entry held the download and was named after the conversion the page file holds.
    const QString name =
        QString::fromLatin1(key.toHex() + '-' + QByteArray(DigestOf(fileText).data(), 20).toHex()) +
        kOldEntrySuffix;
    const std::optional<QByteArray> downloaded = ReadPageFile(folder_ + name);
    return downloaded ? *downloaded : QByteArray();
}

QByteArray ParseJournal::TextToParse(const QByteArray& url, int page, const QString& pageFile,
                                     const QByteArray& fileText) const {
    if (folder_.isEmpty())
        return fileText;
    std::lock_guard<std::mutex> lock(entries_->mutex);
    Entries& e = *entries_;
    ScanLocked();
    Record record;
    bool leftover = false;
    QByteArray key;
    // Most pages were never converted before: their file is their download.
    if (const auto known = e.byPage.constFind(page); known != e.byPage.cend()) {
        // Converted earlier in this run: its latest record is in that journal file.
        key = KeyOf(url);
        bool found = false;
        ForEachRecord(*known, [&](const QByteArray& recordKey, const Record& r) {
            if (recordKey == key) {
                record = r;
                found = true;
            }
        });
        if (!found)
            return fileText;
    } else if (!e.leftovers.isEmpty() || !e.oldEntries.isEmpty()) {
        key = KeyOf(url);
        if (const auto found = e.leftovers.constFind(key); found != e.leftovers.cend()) {
            record = *found;
            leftover = true;
            e.leftovers.remove(key);
        } else if (e.oldEntries.contains(QString::fromLatin1(key.toHex()))) {
            const QByteArray downloaded = OldEntryText(key, fileText);
            return downloaded.isNull() ? fileText : downloaded;
        } else {
            return fileText;
        }
    } else {
        return fileText;
    }
    // A rewrite that was not finished left the file (the same file) part converted.
    const bool converted =
        DigestOf(fileText) == record.converted ||
        (!record.done && record.file.SameAs(IdentityOf(-1, QFile::encodeName(pageFile).constData())));
    const std::optional<QByteArray> downloaded = converted ? ReadLocked(record) : std::nullopt;
    if (!downloaded) {
        // Fetched again since: the record is of no more use.
        if (leftover)
            ReleaseLocked(record.journal);
        return fileText;
    }
    if (leftover)
        e.byPage.insert(page, record.journal);
    return *downloaded;
}

ParseJournal::Result ParseJournal::Convert(const QByteArray& url, int page, const QString& pageFile,
                                           const QByteArray& downloaded, const QByteArray& converted,
                                           QString* error) const {
    if (folder_.isEmpty())
        return WritePageFile(pageFile, converted, error) ? Result::Written : Result::NotWritten;
    Record record;
    // Named after the converted text as it will read back from its file.
    record.converted = DigestOf(PageTextOf(converted));
    // The page is rewritten in its own file where it is the only name of that file; else it is
    // replaced by a new file, as a page fetched again would be.
    const QByteArray native = QFile::encodeName(pageFile);
    int fd = ::open(native.constData(), O_RDWR | O_CLOEXEC);
    qint64 size = 0;
    if (fd >= 0) {
        bool shared = false;
        record.file = IdentityOf(fd, "", &size, &shared);
        if (record.file.inode == 0 || shared) {
            ::close(fd);
            fd = -1;
            record.file = FileIdentity();
        }
    }
    {
        std::lock_guard<std::mutex> lock(entries_->mutex);
        ScanLocked();
        if (!AppendLocked(record, KeyOf(url), downloaded)) {
            if (fd >= 0)
                ::close(fd);
            return Result::NotKept;
        }
        const auto earlier = entries_->byPage.constFind(page);
        if (earlier != entries_->byPage.cend())
            ReleaseLocked(*earlier);
        entries_->byPage.insert(page, record.journal);
    }
    if (stopBeforeRewriting) {
        if (fd >= 0)
            ::close(fd);
        return Result::Written;
    }
    if (fd < 0) {
        if (!WritePageFile(pageFile, converted, error))
            return Result::NotWritten;
        MarkDone(record);
        return Result::Written;
    }
    // What lies beyond the old end is written first: a full disk then leaves the page as it was.
    bool written = true;
    const qint64 total = converted.size();
    if (total > size && !WriteAllAt(fd, converted.constData() + size, total - size, size)) {
        written = false;
        (void)::ftruncate(fd, size);
    }
    if (written)
        written = WriteAllAt(fd, converted.constData(), std::min(total, size), 0) &&
                  (total >= size || ::ftruncate(fd, total) == 0);
    const int code = errno;
    const bool closed = ::close(fd) == 0;
    if (written && closed) {
        MarkDone(record);
        return Result::Written;
    }
    if (error)
        *error = QString::fromLocal8Bit(std::strerror(code));
    return Result::NotWritten;
}

void ParseJournal::Confirm(const std::function<bool(int page)>& recorded) const {
    if (folder_.isEmpty())
        return;
    std::lock_guard<std::mutex> lock(entries_->mutex);
    Entries& e = *entries_;
    bool removed = false;
    for (auto it = e.byPage.begin(); it != e.byPage.end();) {
        if (!recorded(it.key())) {
            ++it;
            continue;
        }
        ReleaseLocked(it.value());
        it = e.byPage.erase(it);
        removed = true;
    }
    // Records left by a run that was killed stay until a page asks for them or the task ends.
    // Once none is left, neither is the folder.
    if (removed && e.byPage.isEmpty() && e.leftovers.isEmpty() && e.oldEntries.isEmpty()) {
        if (e.fd >= 0)
            ::close(e.fd);
        e.fd = -1;
        e.current = -1;
        for (const auto& journal : e.journals)
            ::unlink(QFile::encodeName(JournalPath(journal.first)).constData());
        e.journals.clear();
        ::rmdir(QFile::encodeName(folder_).constData());
    }
}

void ParseJournal::Clear() const {
    if (folder_.isEmpty())
        return;
    std::lock_guard<std::mutex> lock(entries_->mutex);
    Entries& e = *entries_;
    if (e.fd >= 0)
        ::close(e.fd);
    e.fd = -1;
    e.current = -1;
    e.byPage.clear();
    e.leftovers.clear();
    e.oldEntries.clear();
    e.journals.clear();
    e.scanned = true;
    const QByteArray native = QFile::encodeName(folder_);
    if (DIR* dir = ::opendir(native.constData())) {
        const int fd = ::dirfd(dir);
        while (const dirent* entry = ::readdir(dir)) {
            if (entry->d_type == DT_REG)
                ::unlinkat(fd, entry->d_name, 0);
        }
        ::closedir(dir);
    }
    // Anything else in the folder (there should be nothing) goes the slow way.
    if (::rmdir(native.constData()) != 0 && errno != ENOENT)
        QDir(folder_).removeRecursively();
}
