#include "engine/run/ParseJournal.h"

#include "engine/documents/TTKTask.h"
#include "pages/PageFile.h"
#include "platform/FileDescriptor.h"
#include "platform/FolderListing.h"
#include "platform/SafeFile.h"
#include "platform/UnnamedFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Makes `entry` a second name of `file`. False when the file system cannot (another disk, no
// hard links); an older entry of that name is replaced.
bool LinkEntry(const QString& file, const QString& entry) {
    const QByteArray from = QFile::encodeName(file);
    const QByteArray to = QFile::encodeName(entry);
    if (::link(from.constData(), to.constData()) == 0)
        return true;
    if (errno == ENOENT && QDir().mkpath(QFileInfo(entry).absolutePath()) &&
        ::link(from.constData(), to.constData()) == 0)
        return true;
    if (errno == EEXIST && ::unlink(to.constData()) == 0 && ::link(from.constData(), to.constData()) == 0)
        return true;
    return false;
}

// Writes `text` as the file `name` of the journal's folder (made when missing), replacing an
// older file of that name.
bool WriteEntry(const QByteArray& name, const QByteArray& text) {
    const auto create = [&] {
        return ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    };
    int fd = create();
    if (fd < 0 && errno == ENOENT && QDir().mkpath(QFileInfo(QFile::decodeName(name)).absolutePath()))
        fd = create();
    if (fd < 0)
        return false;
    const bool written = WriteAllAt(fd, text.constData(), text.size(), 0);
    const bool closed = ::close(fd) == 0;
    if (written && closed)
        return true;
    ::unlink(name.constData());
    return false;
}

} // namespace

ParseJournal::ParseJournal(const QString& folder) : folder_(folder), entries_(std::make_shared<Entries>()) {}

ParseJournal ParseJournal::Of(const TTKTask& task) {
    return ParseJournal(QFileInfo(task.FilePath).absolutePath() + "/" + task.TaskName + ".parse/");
}

ParseJournal::TextDigest ParseJournal::DigestOf(const QByteArray& text) {
    const QByteArray hash = QCryptographicHash::hash(text, QCryptographicHash::Sha1);
    TextDigest digest{};
    std::copy_n(hash.constData(), std::min<qsizetype>(hash.size(), qsizetype(digest.size())), digest.begin());
    return digest;
}

ParseJournal::AddressKey ParseJournal::KeyOf(const QByteArray& url) {
    return DigestOf(url.toLower());
}

QByteArray ParseJournal::HexOf(const std::array<char, 20>& digest) {
    return QByteArray(digest.data(), qsizetype(digest.size())).toHex();
}

QByteArray ParseJournal::NameOf(const AddressKey& key, const TextDigest& text) {
    return HexOf(key) + '-' + HexOf(text) + ".htm";
}

QString ParseJournal::EntryFor(const AddressKey& key, const TextDigest& text) const {
    return folder_ + QString::fromLatin1(NameOf(key, text));
}

bool ParseJournal::MayHoldEntryFor(int page, const QByteArray& url) const {
    std::lock_guard<std::mutex> lock(entries_->mutex);
    if (entries_->byPage.contains(page))
        return true;
    if (!entries_->scanned) {
        entries_->scanned = true;
        const QStringList names = NamesEndingWith(QDir(folder_), u".htm", QDir::Files);
        for (const QString& name : names) {
            const qsizetype dash = name.indexOf('-');
            if (dash >= 0)
                entries_->leftovers.insert(name.left(dash));
        }
    }
    return !entries_->leftovers.isEmpty() &&
           entries_->leftovers.contains(QString::fromLatin1(HexOf(KeyOf(url))));
}

QByteArray ParseJournal::TextToParse(const QByteArray& url, int page, const QByteArray& fileText) const {
    if (folder_.isEmpty())
        return fileText;
    // Most pages were never converted before: their file is their download.
    if (!MayHoldEntryFor(page, url))
        return fileText;
    const TextDigest digest = DigestOf(fileText);
    // The entry is the downloaded file itself: read as the page file would be.
    const std::optional<QByteArray> downloaded = ReadPageFile(EntryFor(KeyOf(url), digest));
    if (!downloaded)
        return fileText;
    std::lock_guard<std::mutex> lock(entries_->mutex);
    entries_->byPage.insert(page, digest);
    return *downloaded;
}

bool ParseJournal::SwapIn(const QString& entry, const QString& previous, const QString& pageFile,
                          const QByteArray& converted) const {
    const QByteArray page = QFile::encodeName(pageFile);
    const auto swap = [&](const QByteArray& name) {
        return ::renameat2(AT_FDCWD, name.constData(), AT_FDCWD, page.constData(), RENAME_EXCHANGE) == 0;
    };
    if (previous.isEmpty()) {
        // The conversion is written under the entry's name, then takes the page's: the entry
        // keeps the download. Stopped before the swap, the entry holds a conversion (whole or
        // not) that no page file matches, so it is never taken for a download.
        const QByteArray name = QFile::encodeName(entry);
        if (!WriteEntry(name, converted))
            return false;
        if (swap(name))
            return true;
        ::unlink(name.constData());
        return false;
    }
    UnnamedFile file;
    if (!file.Open(folder_) || !file.Write(converted))
        return false;
    // Converted again: the download is under the earlier entry, which the page file's earlier
    // conversion matches. The new entry name is added first and the earlier one dropped last,
    // so that whatever the page file holds at a stop, an entry matching it holds the download.
    const QByteArray earlier = QFile::encodeName(previous);
    const QByteArray name = QFile::encodeName(entry);
    if (previous != entry) {
        ::unlink(name.constData());
        if (::link(earlier.constData(), name.constData()) != 0)
            return false;
    }
    const QString swapName = folder_ + QStringLiteral("swap.htm");
    const QByteArray swapped = QFile::encodeName(swapName);
    if (!file.LinkAs(swapName, nullptr, UnnamedFile::ReplaceExisting) || !swap(swapped)) {
        ::unlink(swapped.constData());
        if (previous != entry)
            ::unlink(name.constData());
        return false;
    }
    ::unlink(swapped.constData());
    if (previous != entry)
        ::unlink(earlier.constData());
    return true;
}

ParseJournal::Result ParseJournal::Convert(const QByteArray& url, int page, const QString& pageFile,
                                           const QByteArray& downloaded, const QByteArray& converted,
                                           QString* error) const {
    if (folder_.isEmpty())
        return WritePageFile(pageFile, converted, error) ? Result::Written : Result::NotWritten;
    // Named after the converted text as it will read back from its file.
    const TextDigest digest = DigestOf(PageTextOf(converted));
    const AddressKey key = KeyOf(url);
    const QString entry = EntryFor(key, digest);
    QString previous;
    {
        std::lock_guard<std::mutex> lock(entries_->mutex);
        const auto known = entries_->byPage.constFind(page);
        if (known != entries_->byPage.cend())
            previous = EntryFor(key, *known);
    }
    if (!SwapIn(entry, previous, pageFile, converted)) {
        // Another file system (or one without these operations): the download is linked or
        // copied into the journal, then the page replaced on its own.
        const QString source = previous.isEmpty() ? pageFile : previous;
        if (previous != entry) {
            bool kept = LinkEntry(source, entry);
            if (!kept) {
                QDir().mkpath(folder_);
                kept = WriteFileAtomically(entry, downloaded, nullptr, Durability::KillSafe);
            }
            if (!kept)
                return Result::NotKept;
            if (!previous.isEmpty())
                QFile::remove(previous);
        }
        {
            std::lock_guard<std::mutex> lock(entries_->mutex);
            entries_->byPage.insert(page, digest);
        }
        return WritePageFile(pageFile, converted, error) ? Result::Written : Result::NotWritten;
    }
    std::lock_guard<std::mutex> lock(entries_->mutex);
    entries_->byPage.insert(page, digest);
    return Result::Written;
}

void ParseJournal::Confirm(const std::function<std::optional<QByteArray>(int page)>& recordedAddress) const {
    if (folder_.isEmpty())
        return;
    std::lock_guard<std::mutex> lock(entries_->mutex);
    // Thousands of entries may go at once: each is removed by its name within the folder.
    const int dir = ::open(QFile::encodeName(folder_).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    bool removed = false;
    for (auto it = entries_->byPage.begin(); it != entries_->byPage.end();) {
        const std::optional<QByteArray> address = recordedAddress(it.key());
        if (!address) {
            ++it;
            continue;
        }
        if (dir >= 0)
            ::unlinkat(dir, NameOf(KeyOf(*address), it.value()).constData(), 0);
        it = entries_->byPage.erase(it);
        removed = true;
    }
    if (dir >= 0)
        ::close(dir);
    // Entries left by a run that was killed stay until a page asks for them or the task ends.
    if (removed && entries_->byPage.isEmpty())
        ::rmdir(QFile::encodeName(folder_).constData());
}

void ParseJournal::Clear() const {
    if (folder_.isEmpty())
        return;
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
    std::lock_guard<std::mutex> lock(entries_->mutex);
    entries_->byPage.clear();
}
