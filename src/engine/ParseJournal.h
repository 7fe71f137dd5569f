#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>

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

    // The text to parse for a page whose file holds `fileText` (as ReadPageFile gives it): the
    // downloaded text when the file is this journal's converted output, else `fileText`.
    QByteArray TextToParse(const QByteArray& url, const QByteArray& fileText) const;
    // Records a page before `pageFile` is overwritten with `converted`: `downloaded` is the text
    // the conversion was made from (the file's own, or what TextToParse gave back). False when
    // it could not be kept: the page is then better left unconverted than converted without a
    // way back.
    bool Begin(const QByteArray& url, const QString& pageFile, const QByteArray& downloaded,
               const QByteArray& converted) const;
    // Lets go of the pages the queue file now records: `recorded` tells, by address.
    void Confirm(const std::function<bool(const QByteArray& url)>& recorded) const;
    // Forgets every page (a run from the start, or a run that completed).
    void Clear() const;

private:
    struct Entries {
        std::mutex mutex;
        QHash<QByteArray, QString> byURL; // entries made or found in this run
    };
    QString Base(const QByteArray& url) const;
    QString EntryFor(const QByteArray& url, const QByteArray& text) const;

    QString folder_;
    std::shared_ptr<Entries> entries_;
};
