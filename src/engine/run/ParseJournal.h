#pragma once

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

class TTKTask;

// Keeps a parsed page's text as it was downloaded until the queue file records the page as
// parsed. A program stopped between writing a converted page and the next queue save finds the
// page still waiting to be parsed at the next start; the journal then gives back the downloaded
// text, so the page is converted once from its original and never a second time from its
// converted form. The queue is not written per page for this.
//
// One folder per task, beside the task file. The downloaded texts are appended, one record a
// page, to a few journal files there; a file goes once every page in it is recorded. The page
// itself is then rewritten in its own file: a page costs no file of its own in the journal and
// no new name beside it, which a crawl of many small pages would pay for in every folder
// operation. A record names its page by a hash of the address, by a hash of the converted text
// and by the page file's identity (the file system's number for it and when it was made), and
// says once the page file holds the whole conversion. A page file that holds that conversion was
// converted from the record's text; so was the same file while its rewrite was not finished
// (the program was stopped in the middle of it). A page fetched again since holds another text
// and is parsed from its new download.
//
// Copies of a journal share what they know of the records made or found in this run.
class ParseJournal {
public:
    ParseJournal() = default;
    explicit ParseJournal(const QString& folder);
    // The journal of a task: beside its task file, named after the task.
    static ParseJournal Of(const TTKTask& task);
    const QString& folder() const { return folder_; }

    // A page is named by its address and by a number of the caller's (the queue's item number):
    // the journal keeps the number, and is told by it when it may let the page go.
    //
    // The text to parse for the page `pageFile`, whose file holds `fileText` (as ReadPageFile
    // gives it): the downloaded text when the file is this journal's conversion (whole or begun),
    // else `fileText`.
    QByteArray TextToParse(const QByteArray& url, int page, const QString& pageFile,
                           const QByteArray& fileText) const;
    // What Convert did.
    enum class Result { Written, NotKept, NotWritten };
    // Replaces `pageFile`'s text with `converted`, keeping the text the conversion was made from
    // (`downloaded`: the file's own, or what TextToParse gave back) until Confirm. NotKept: the
    // downloaded text could not be kept, and the page is left unconverted rather than converted
    // without a way back; NotWritten: the page could not be written (the reason in `error`).
    Result Convert(const QByteArray& url, int page, const QString& pageFile, const QByteArray& downloaded,
                   const QByteArray& converted, QString* error = nullptr) const;
    // Lets go of the pages the queue file now records (`recorded(page)` is true for them).
    void Confirm(const std::function<bool(int page)>& recorded) const;
    // Forgets every page (a run from the start, or a run that completed).
    void Clear() const;

    // Tests: Convert stops once the download is kept, before the page is touched, as a kill
    // there would.
    static void StopBeforeRewritingForTesting(bool stop);

private:
    using Digest = std::array<char, 20>;
    // Which file a page file is: the same number on the same device, made at the same moment.
    struct FileIdentity {
        std::uint64_t device = 0;
        std::uint64_t inode = 0; // 0: unknown, never matches
        std::int64_t bornSeconds = 0;
        std::uint32_t bornNanoseconds = 0;
        std::uint32_t bornKnown = 0;
        bool SameAs(const FileIdentity& other) const;
    };
    // Where a page's downloaded text is kept, and what it was converted to.
    struct Record {
        int journal = -1;    // the journal file's number
        qint64 offset = 0;   // of its text within the file
        qint64 size = 0;     // of its text
        Digest converted{};  // of the converted text as it reads back from the page file
        FileIdentity file;   // the page file that was rewritten
        bool done = false;   // the page file was written whole
    };
    struct JournalFile {
        int pending = 0; // records in it that are still needed
    };
    struct Entries {
        ~Entries();
        std::mutex mutex;
        // The pages converted or found converted in this run, and the journal file holding the
        // latest record of each.
        QHash<int, int> byPage;
        // What a run that was stopped left in the folder, listed when this run first asks: the
        // latest record of each address, and entries kept one file a page by earlier versions.
        bool scanned = false;
        QHash<QByteArray, Record> leftovers; // by address hash
        QSet<QString> oldEntries;           // by address hash in hex
        std::map<int, JournalFile> journals;
        int current = -1; // the journal file records are appended to, open as `fd`
        int fd = -1;
        qint64 currentSize = 0;
        int nextNumber = 1;
    };
    // Lists the folder once (under the lock).
    void ScanLocked() const;
    // A record is no longer needed; its journal file goes once none of its records is.
    void ReleaseLocked(int journal) const;
    // Every whole record of a journal file, in order, with its address hash.
    void ForEachRecord(int journal, const std::function<void(const QByteArray& key, const Record&)>& take) const;
    // Appends a record of `downloaded`; false when it could not be written whole.
    bool AppendLocked(Record& record, const QByteArray& key, const QByteArray& downloaded) const;
    std::optional<QByteArray> ReadLocked(const Record& record) const;
    // Notes in the record that its page file now holds the whole conversion.
    void MarkDone(const Record& record) const;
    QString JournalPath(int number) const;
    QByteArray OldEntryText(const QByteArray& key, const QByteArray& fileText) const;
    static Digest DigestOf(const QByteArray& text);
    // The hash of a page's address in lower case.
    static QByteArray KeyOf(const QByteArray& url);
    static FileIdentity IdentityOf(int fd, const char* path, qint64* size = nullptr, bool* shared = nullptr);

    QString folder_;
    std::shared_ptr<Entries> entries_;
};
