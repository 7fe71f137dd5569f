#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

class TTKTask;

// Keeps a parsed page's text as it was downloaded until the queue file records the page as
// parsed. A program stopped between writing a converted page and the next queue save finds the
// page still waiting to be parsed at the next start; the journal then gives back the downloaded
// text, so the page is converted once from its original and never a second time from its
// converted form. The queue is not written per page for this.
//
// One folder per task, beside the task file; one pair of files per page, named after a hash of
// its address: the downloaded text, and the address with a hash of the converted text.
class ParseJournal {
public:
    ParseJournal() = default;
    explicit ParseJournal(const QString& folder) : folder_(folder) {}
    // The journal of a task: beside its task file, named after the task.
    static ParseJournal Of(const TTKTask& task);
    const QString& folder() const { return folder_; }

    // The text to parse for a page whose file holds `fileText` (as ReadPageFile gives it): the
    // downloaded text when the file is this journal's converted output, else `fileText`.
    QByteArray TextToParse(const QByteArray& url, const QByteArray& fileText) const;
    // Records a page before its converted text is written. False when it could not be written:
    // the page is then better left unconverted than converted without a way back.
    bool Begin(const QByteArray& url, const QByteArray& downloaded, const QByteArray& converted) const;
    // Lets go of the pages the queue file now records: `recorded` tells, by address.
    void Confirm(const std::function<bool(const QByteArray& url)>& recorded) const;
    // Forgets every page (a run from the start).
    void Clear() const;

private:
    QString Base(const QByteArray& url) const;

    QString folder_;
};
