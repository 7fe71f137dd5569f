#pragma once

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>

#include <array>
#include <functional>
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
// One folder per task, beside the task file, with one file per page being converted: a hard
// link to the downloaded file (a copy where links cannot be made), named after a hash of the
// page's address and a hash of its converted text. The converted text's hash is what ties an
// entry to the file it was made for: a page fetched again since is not mistaken for its old
// conversion.
//
// Copies of a journal share what they know of the entries made or found in this run.
class ParseJournal {
public:
    ParseJournal() = default;
    explicit ParseJournal(const QString& folder);
    // The journal of a task: beside its task file, named after the task.
    static ParseJournal Of(const TTKTask& task);
    const QString& folder() const { return folder_; }

    // A page is named by its address and by a number of the caller's (the queue's item number):
    // the journal keeps the number, and asks for the address again when it lets the page go.
    //
    // The text to parse for a page whose file holds `fileText` (as ReadPageFile gives it): the
    // downloaded text when the file is this journal's converted output, else `fileText`.
    QByteArray TextToParse(const QByteArray& url, int page, const QByteArray& fileText) const;
    // What Convert did.
    enum class Result { Written, NotKept, NotWritten };
    // Replaces `pageFile` with `converted`, keeping the text the conversion was made from
    // (`downloaded`: the file's own, or what TextToParse gave back) until Confirm. NotKept: the
    // downloaded text could not be kept, and the page is left unconverted rather than converted
    // without a way back; NotWritten: the page could not be written (the reason in `error`).
    //
    // Where the journal and the page share a file system, nothing is copied and no temporary
    // name appears beside the page: the conversion is written under the journal entry's name and
    // the two names are swapped, which leaves the downloaded file as the entry.
    Result Convert(const QByteArray& url, int page, const QString& pageFile, const QByteArray& downloaded,
                   const QByteArray& converted, QString* error = nullptr) const;
    // Lets go of the pages the queue file now records: `recordedAddress(page)` gives the address
    // of a page it records, and nothing for a page it does not record yet.
    void Confirm(const std::function<std::optional<QByteArray>(int page)>& recordedAddress) const;
    // Forgets every page (a run from the start, or a run that completed).
    void Clear() const;

private:
    // The digest of the text an entry was made for: with the page's address, it names the entry.
    using TextDigest = std::array<char, 20>;
    // The digest of a page's address in lower case: the first half of its entry's name.
    using AddressKey = std::array<char, 20>;
    struct Entries {
        std::mutex mutex;
        QHash<int, TextDigest> byPage; // the entries made or found in this run
        // The address hashes of the entries that were in the folder when this run first asked,
        // left by a run that was stopped: only their pages need a look into the folder.
        bool scanned = false;
        QSet<QString> leftovers;
    };
    // Whether the journal may hold an entry for the page; lists the folder once.
    bool MayHoldEntryFor(int page, const QByteArray& url) const;
    static TextDigest DigestOf(const QByteArray& text);
    static AddressKey KeyOf(const QByteArray& url);
    static QByteArray HexOf(const std::array<char, 20>& digest);
    // An entry's file name within the folder.
    static QByteArray NameOf(const AddressKey& key, const TextDigest& text);
    QString EntryFor(const AddressKey& key, const TextDigest& text) const;
    bool SwapIn(const QString& entry, const QString& previous, const QString& pageFile,
                const QByteArray& converted) const;

    QString folder_;
    std::shared_ptr<Entries> entries_;
};
