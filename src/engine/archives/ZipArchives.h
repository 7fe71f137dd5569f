#pragma once

#include "archive/TXceedZip.h"
#include "engine/archives/TZipObj.h"
#include "pages/FileTypeGroups.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class MessageSink;
class TTKApp;

// What the zip component is doing, as the archive view shows and guards it.
enum ZipActivityCode { zaIdle = 0, zaOpening = 1, zaAdding = 2, zaUpdating = 3, zaExtracting = 5 };
// Where the running listing puts its entries.
enum ListingTargetCode { ltNone = 0, ltTreeAndList = 1, ltList = 2, ltPages = 4 };

// A row of the entry list of the selected node.
struct ZipListRow {
    QString Name;
    qint64 Size = 0;
    qint64 Packed = 0;
    int Ratio = 0;
    QDateTime Modified;
    QString Path; // folder part with its trailing "/"
    QString Comment;
};

// A node of the pages tree: an HTML entry of the selected archive.
struct ZipPageRow {
    QString Text; // file name with the comment suffix
    QString Path; // entry name inside the archive
};

// A downloaded file to pack, with the comment its entry carries (the page's title).
struct ZipDownloadedFile {
    QString LocalFile;
    QString Comment;
};

// The open archives of the main window and the zip commands on them: the archive tree (one
// TZipObj per archive), the entry list and pages of the selection, the zip component with its
// event handlers, and the guards that keep the zip timer and the user's commands apart. Lives on
// the user-interface thread; windows observe it through the signals.
class ZipArchives : public QObject {
    Q_OBJECT
public:
    explicit ZipArchives(TTKApp& app, QObject* parent = nullptr);
    ~ZipArchives() override;

    // The one zip component all commands use.
    TXceedZip Zip;

    TTKApp& App() const { return app_; }
    MessageSink& Messages() const { return messages_; }

    int ZipActivity = zaIdle;
    int ListingTarget = ltNone;
    int ZipLock = 0;
    bool AddingUserFiles = true;
    int EntryTotal = 0;
    int ListedCount = 0;
    qint64 ListedSize = 0;
    qint64 ListedPacked = 0;
    // What the comment question answers, by entry name; empty outside the packing of downloads.
    QHash<QString, QString> CurrentComments;

    const std::vector<std::unique_ptr<TZipObj>>& Archives() const { return archives_; }
    TZipObj* FindZip(const QString& path) const;
    TZipNode* Selected() const { return selected_; }
    TZipObj* SelectedZip() const { return selected_ ? selected_->Zip : nullptr; }
    const QList<ZipListRow>& Rows() const { return rows_; }
    const QList<ZipPageRow>& Pages() const { return pages_; }

    // -- opening and selecting --
    // Selects the archive when it is open, else adds it to the tree and lists it. Null when the
    // path is empty or an operation runs.
    TZipNode* OpenZip(const QString& path);
    // Adds a node for a new or existing archive (its folder is made) and selects it, unlisted;
    // null when the path is empty or an operation runs.
    TZipNode* CreateZip(const QString& path);
    // Removes the selected archive from the tree.
    void CloseZip();
    // Changes the selection; false when refused (an operation or listing runs, or another
    // archive is locked while a download is packed).
    bool Select(TZipNode* node);
    void FullListing(TZipObj& zip);
    void ListSelected();
    void ListPages();

    // "Total: ..." for the last listing.
    QString StatusTotals();
    // "Selected ..." for rows chosen in the entry list.
    static QString SelectionTotals(const QList<ZipListRow>& rows);

    // -- commands --
    // Each returns what ReportZipResult returned: 0 nothing to report (success, or nothing
    // done), 1 success with a notice, 2 failure.
    // Deletes chosen rows of the entry list (one operation); returns ReportZipResult's value.
    int DeleteRows(const QList<ZipListRow>& rows);
    // Deletes the entries matching names or wildcards from the selected archive (one operation)
    // and removes exactly the deleted entries' nodes.
    int DeleteEntries(const QStringList& names);
    // Deletes a folder or file node after the user's confirmation; 0 when not confirmed.
    int DeleteNode(TZipNode* node);
    // Moves the selected archive's file to the trash after confirmation and closes it.
    bool DeleteArchive();
    // Extracts all entries (or the selected node's) into `folder`.
    int Unzip(bool allFiles, const QString& folder, bool usePaths, bool overwriteExisting);
    // Extracts the entries matching names or wildcards of the selected archive; without
    // `overwriteExisting` each existing file is asked about.
    int ExtractEntries(const QStringList& names, const QString& folder, bool usePaths,
                       bool overwriteExisting);
    // Adds files chosen by the user to the selected archive with the action 0 add, 1 freshen,
    // 2 update.
    int AddUserFiles(const QStringList& files, int action = 0);
    // Adds a file of the selected archive's files folder (FilesFolder) under its path relative to
    // that folder.
    int AddDownloadedFile(const QString& path, const QString& comment = QString());
    // The same for many files in one operation, so that the archive is written once. With `code`,
    // the result is not shown: the operation's result code is stored there for the caller to
    // tell.
    int AddDownloadedFiles(const QList<ZipDownloadedFile>& files, int* code = nullptr);
    // Extracts every entry of the selected archive into its files folder, once.
    int ExtractForBrowsing();
    // Makes `entry` of the selected archive available in the temp folder for browsing: a page
    // through ExtractForBrowsing, any other file alone. Returns its path there, empty on failure.
    QString PrepareBrowse(const QString& entry);
    // Renames an archive's file within its folder; false (with the message) on failure.
    bool RenameZip(TZipNode* node, const QString& name);

    // Whether an add, delete or extraction runs (events are processed meanwhile, so a timer or
    // a command may come in).
    bool Busy() const { return busy_ > 0; }

    // The entry name a file gets when added with the component's present options.
    QString EntryNameOf(const QString& file) const;
    // This program's own temporary folder, where archives are extracted for browsing.
    QString TempFolder() const;
    // Where an archive's files lie unpacked: its FilesFolder, else TempFolder().
    QString FilesFolder(const TZipObj& zip) const;

signals:
    void status(const QString& text, int position, int maximum); // position < 0: no progress
    void archiveOpened(TZipObj* zip);
    void archiveClosing(TZipObj* zip);
    void selectionChanged(TZipNode* node);
    // The entry list was emptied for a listing; rows come in while it runs, listChanged follows.
    void listCleared();
    void listChanged();
    // The same for the pages.
    void pagesCleared();
    void pagesChanged();
    void recentArchiveAdded(const QString& path);
    void recentArchiveRemoved(const QString& path);
    void addToSelectedEnabled(bool enabled);

private:
    void InstallHandlers();
    void ZipListing(const TXcdFileStats& stats);
    int Report(int code, const QString& verb);
    int Operate(const std::function<int()>& operation);
    void SetSelected(TZipNode* node, bool listSelection);
    void ResetCounters();
    // The entry list in name order, letter case aside, equal names in listing order.
    void SortRowsByName();
    void ShowStatus(const QString& text, int position = -1, int maximum = 0) {
        emit status(text, position, maximum);
    }
    // Runs `AddFiles` and returns the report, recording which entries were written.
    int AddAndRecord(int mode, QStringList* written);

    TTKApp& app_;
    MessageSink& messages_;
    std::vector<std::unique_ptr<TZipObj>> archives_;
    TZipNode* selected_ = nullptr;
    QList<ZipListRow> rows_;
    QList<ZipPageRow> pages_;
    FileTypeGroups pageGroups_;
    int busy_ = 0;
    QStringList* recording_ = nullptr;    // entries written by the running add
    QStringList* deletedNames_ = nullptr; // entries removed by the running delete
    static constexpr qint64 kProgressIntervalMs = 100;
    QElapsedTimer progressShown_;         // since the last "Opening Zip File..." progress
};
