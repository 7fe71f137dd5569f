#pragma once

#include "archive/ZipTypes.h"

#include <QDate>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>

// The zip component: every archive operation of the program goes through one of these. Each
// operation works on `ZipFileName` with the names in `FilesToProcess`, runs to its end on the
// calling thread, empties `FilesToProcess` (also when it fails) and returns a result code of
// ZipResult (0 = success), which ReportZipResult turns into a message.
//
// Changing an archive always builds the new archive in a temporary file beside it and renames it
// over the old one, so an archive is never left half written, whatever happens during the change.
// Extraction only ever writes below its target folder.
class TXceedZip {
public:
    TXceedZip() = default;
    TXceedZip(const TXceedZip&) = delete;
    TXceedZip& operator=(const TXceedZip&) = delete;

    // Properties.
    QString ZipFileName;
    QStringList FilesToProcess;
    int Compression = 6; // 0 stores, 1..9 deflate from fastest to smallest
    bool UsePaths = true;
    bool Recurse = false;
    TXcdOverwrite Overwrite = xowAsk;
    QString ExtractDirectory;
    QString StoredExtensions = QStringLiteral(".ZIP;.LZH;.ARC;.ARJ;.ZOO");
    bool IncludeHiddenFiles = false; // files found through wildcards or folders whose name starts with "."
    QDate DateLimit{1980, 1, 1};     // files last changed before this day are not added
    // Folder against which relative names of files to add, and an empty `ExtractDirectory`, are
    // taken; empty means the process's current folder.
    QString BaseDirectory;
    // Pending events of the application are processed while an operation runs, so that windows
    // stay responsive and an abort question can be answered.
    bool ProcessEvents = true;
    // Extraction refuses entries that declare more than this many bytes, entries above 1 MiB that
    // claim to expand more than `MaxRatio` times, and selections whose declared sizes add up to
    // more than `MaxRatio` times the archive file.
    qint64 MaxEntrySize = qint64(64) << 30;
    qint64 MaxRatio = 1100;

    // Set to stop the running operation; cleared before and after every operation.
    std::atomic<bool> Abort{false};

    // Events; the sender comes first.
    std::function<void(TXceedZip&, const TXcdFileStats&)> OnAdding;
    std::function<void(TXceedZip&, const TXcdFileStats&)> OnUpdating;
    std::function<void(TXceedZip&, const TXcdFileStats&)> OnExtracting;
    std::function<void(TXceedZip&, const TXcdFileStats&)> OnListing;
    std::function<void(TXceedZip&, const TXcdFileStats&)> OnStatus;
    std::function<void(TXceedZip&, const QString&)> OnDeleting;
    std::function<void(TXceedZip&, TXcdReplace&)> OnReplace;
    std::function<void(TXceedZip&, TXcdFileComment&)> OnFileComment;
    std::function<void(TXceedZip&, const TXcdSkipping&)> OnSkippingFile;

    // Mode 0 adds and replaces, 1 freshens (replaces only entries that exist and are older than
    // their file), 2 updates (freshens and adds new files). Any number of files is added with one
    // rewrite of the archive: name them all in `FilesToProcess` (folders with `Recurse`).
    int AddFiles(int mode = 0);
    // Removes the entries matching the names or wildcards. An archive left without entries stays
    // as an empty archive.
    int DeleteFiles();
    // Mode 0 extracts, 1 freshens (only files that exist and are older than their entry), 2
    // updates (freshens and extracts new files), into `ExtractDirectory`.
    int ExtractFiles(int mode = 0);
    // An operation started from an event handler while another runs returns ZipResult::Busy.

    // Raises OnListing for every entry matching the names, in archive order.
    int ListFiles();
    // Entries in the archive; 0 when it cannot be read.
    int EntryCount();
    // Statistics of the entry at a 0-based index; an empty record for an index out of range.
    TXcdFileStats EntryStats(int index);

    // Handles the application's pending events when 20 ms passed since it last did: used by the
    // operations while they run, and by callers between the steps of a longer task.
    void pumpEvents();
    bool aborted() const { return Abort.load(); }
    QString baseDirectory() const;
    // `ZipFileName` made absolute (relative names are taken against the base folder).
    QString archivePath() const;

private:
    friend class TXceedZipOperation;
    QElapsedTimer pumpTimer_;
    bool running_ = false;
};
