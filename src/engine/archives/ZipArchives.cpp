/*
 * Keeps the open archives, the selected tree node and the one zip component all commands share. It
 * turns the component's callbacks into tree nodes, list rows, page rows and status text.
 * ListingTarget, set by FullListing, ListSelected or ListPages around each ListFiles call, decides
 * which collections a listing callback fills. Since every archive shares the component,
 * ZipFileName and FilesToProcess are set just before each call. busy_ counts running operations,
 * and opening, creating and closing wait while it is nonzero. recording_ and deletedNames_ are
 * non-null only during a single operation.
 */
#include "engine/archives/ZipArchives.h"

#include "archive/ZipResult.h"
#include "engine/documents/FileTypes.h"
#include "engine/documents/TTKApp.h"
#include "engine/documents/TempFiles.h"
#include "platform/MessageSink.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <utility>
#include <vector>

ZipArchives::ZipArchives(TTKApp& app, QObject* parent)
    : QObject(parent), app_(app), messages_(app.messages()) {
    InstallHandlers();
}

ZipArchives::~ZipArchives() {
    // Views are told before the archives' nodes go.
    selected_ = nullptr;
    for (auto& zip : archives_)
        emit archiveClosing(zip.get());
}

QString ZipArchives::TempFolder() const {
    return app_.tempFiles().ProgramFolder();
}

QString ZipArchives::FilesFolder(const TZipObj& zip) const {
    // An empty FilesFolder means the program's shared temp folder.
    return zip.FilesFolder.isEmpty() ? TempFolder() : zip.FilesFolder;
}

void ZipArchives::InstallHandlers() {
    Zip.OnAdding = [this](TXceedZip&, const TXcdFileStats& s) {
        ZipActivity = zaAdding;
        ShowStatus(QStringLiteral("Adding: ") + s.FileName);
        // Names are recorded only while a command has set recording_.
        if (recording_)
            recording_->append(s.FileName);
    };
    Zip.OnUpdating = [this](TXceedZip&, const TXcdFileStats& s) {
        ZipActivity = zaUpdating;
        ShowStatus(QStringLiteral("Updating: ") + s.FileName);
        if (recording_)
            recording_->append(s.FileName);
    };
    Zip.OnExtracting = [this](TXceedZip&, const TXcdFileStats& s) {
        ZipActivity = zaExtracting;
        ShowStatus(QStringLiteral("Extracting \"") + s.FileName + QStringLiteral("\"."));
    };
    Zip.OnDeleting = [this](TXceedZip&, const QString& name) {
        ShowStatus(QStringLiteral("Deleting: ") + name);
        if (deletedNames_)
            deletedNames_->append(name);
    };
    Zip.OnListing = [this](TXceedZip&, const TXcdFileStats& s) { ZipListing(s); };
    Zip.OnStatus = [this](TXceedZip&, const TXcdFileStats& s) {
        // A finished file shows plain "Ready"; otherwise a percent progress is shown.
        if (s.BytesDone == s.Size)
            ShowStatus(QStringLiteral("Ready"));
        else
            ShowStatus(QStringLiteral("Ready"), s.Percent, 100);
    };
    Zip.OnFileComment = [this](TXceedZip&, TXcdFileComment& question) {
        // The comment is cut to 255 characters. A file with no entry in CurrentComments gets an
        // empty comment.
        question.Comment = CurrentComments.value(question.FileName).left(255);
    };
    Zip.OnReplace = [this](TXceedZip&, TXcdReplace& replace) {
        const MessageButton answer = messages_.show(
            MessageKind::Information,
            QStringLiteral("Replace File : ") + replace.ExistingPath + QStringLiteral("\rWith File: ") +
                replace.SecondName,
            {MessageButton::Yes, MessageButton::No, MessageButton::Cancel, MessageButton::All});
        switch (answer) {
        case MessageButton::Yes:
            replace.Reply = TXcdReplaceReply::Yes;
            break;
        case MessageButton::Cancel:
            replace.Reply = TXcdReplaceReply::Cancel;
            break;
        case MessageButton::All:
            replace.Reply = TXcdReplaceReply::All;
            break;
        // No, and any other answer, replies No.
        default:
            replace.Reply = TXcdReplaceReply::No;
            break;
        }
    };
}

int ZipArchives::Operate(const std::function<int()>& operation) {
    // The count stays raised while the operation and its callbacks run, so commands reached from
    // those callbacks see an operation in progress.
    ++busy_;
    const int code = operation();
    --busy_;
    return code;
}

int ZipArchives::Report(int code, const QString& verb) {
    // ZipActivity goes back to idle before the result is reported; ReportZipResult turns the code
    // into the kind callers test.
    ZipActivity = zaIdle;
    return ReportZipResult(messages_, code, verb);
}

TZipObj* ZipArchives::FindZip(const QString& path) const {
    // Paths are compared after cleanPath, so "a//b.zip" matches "a/b.zip". The comparison is
    // case-sensitive.
    const QString clean = QDir::cleanPath(path);
    for (const auto& zip : archives_)
        if (zip->ZipPath == clean)
            return zip.get();
    return nullptr;
}

TZipNode* ZipArchives::OpenZip(const QString& path) {
    // Not while an operation runs: the component is taken, and its archive name must stay.
    if (path.isEmpty() || Busy())
        return nullptr;
    // Native separators are converted first, so the same archive is found whichever form is given.
    const QString clean = QDir::cleanPath(QDir::fromNativeSeparators(path));
    // An archive already open is selected rather than opened twice.
    if (TZipObj* open = FindZip(clean)) {
        Select(open->Root());
        return open->Root();
    }
    ShowStatus(QStringLiteral("Opening Zip: ") + QFileInfo(clean).fileName());
    // CreateZip registers and selects the archive. FullListing's callbacks add entries through
    // selected_->Zip, so they land in this one.
    TZipNode* top = CreateZip(clean);
    if (!top)
        return nullptr;
    // The opening handles the window's events between its steps too (a large archive takes a
    // while to count, list and sort), so it holds the archives as an operation does: commands
    // that would close or change them wait until it ends.
    ++busy_;
    // zaOpening turns on progress reporting in ZipListing and makes Select refuse other nodes
    // until idle.
    ZipActivity = zaOpening;
    emit recentArchiveAdded(clean);
    Zip.pumpEvents();
    // The entry count is the denominator of the opening progress.
    EntryTotal = Zip.EntryCount();
    Zip.pumpEvents();
    FullListing(*top->Zip);
    Zip.pumpEvents();
    ListPages();
    ShowStatus(QStringLiteral("Ready"));
    ZipActivity = zaIdle;
    --busy_;
    emit addToSelectedEnabled(true);
    return top;
}

TZipNode* ZipArchives::CreateZip(const QString& path) {
    if (path.isEmpty() || Busy())
        return nullptr;
    const QString clean = QDir::cleanPath(QDir::fromNativeSeparators(path));
    // The folder is made so a new archive can be written there.
    QDir().mkpath(QFileInfo(clean).absolutePath());
    archives_.push_back(std::make_unique<TZipObj>(clean));
    TZipObj* zip = archives_.back().get();
    Zip.ZipFileName = clean;
    // A removed node never stays selected: the selection moves up to the nearest node that stays.
    connect(zip, &TZipObj::nodeAboutToBeRemoved, this, [this](TZipNode* node) {
        // Walks up from the selection. If the removed node is the selection or one of its
        // ancestors, the selection moves to the removed node's parent.
        for (TZipNode* n = selected_; n; n = n->Parent)
            if (n == node) {
                selected_ = node->Parent;
                emit selectionChanged(selected_);
                break;
            }
    });
    emit archiveOpened(zip);
    // The new archive's node is selected even while another archive is locked: the listing that
    // follows must not go to the other archive.
    SetSelected(zip->Root(), false);
    return zip->Root();
}

void ZipArchives::CloseZip() {
    TZipObj* zip = SelectedZip();
    // An archive stays open while an operation runs: the operation still uses its record.
    if (!zip || Busy())
        return;
    // The component's archive name is cleared before the archive's nodes are freed.
    Zip.ZipFileName.clear();
    emit archiveClosing(zip);
    selected_ = nullptr;
    auto it = std::find_if(archives_.begin(), archives_.end(),
                           [zip](const std::unique_ptr<TZipObj>& z) { return z.get() == zip; });
    std::unique_ptr<TZipObj> closing = std::move(*it);
    archives_.erase(it);
    // The archive and its nodes are freed here, before the next selection is made and listed.
    closing.reset();
    // The next archive, if any, becomes the selection, as a tree selects a neighbour.
    TZipNode* next = archives_.empty() ? nullptr : archives_.front()->Root();
    if (next)
        Zip.ZipFileName = next->Zip->ZipPath;
    SetSelected(next, true);
    ListPages();
}

bool ZipArchives::Select(TZipNode* node) {
    // Refused while an operation or listing runs, because its callbacks depend on the current
    // selection.
    if (ZipActivity != zaIdle || ListingTarget != ltNone)
        return false;
    // With ZipLock at 1 the selection may not move to another archive.
    if (node && selected_ && node->Zip != selected_->Zip && ZipLock == 1)
        return false;
    if (node == selected_)
        return true;
    // Moving to another archive relists the pages, which belong to one archive.
    const bool otherArchive = node && node->Zip->ZipPath != Zip.ZipFileName;
    if (otherArchive)
        Zip.ZipFileName = node->Zip->ZipPath;
    SetSelected(node, false);
    if (otherArchive)
        ListPages();
    ListSelected();
    return true;
}

void ZipArchives::SetSelected(TZipNode* node, bool listSelection) {
    selected_ = node;
    emit selectionChanged(node);
    emit addToSelectedEnabled(node != nullptr);
    if (listSelection)
        ListSelected();
}

void ZipArchives::ResetCounters() {
    ListedCount = 0;
    ListedSize = 0;
    ListedPacked = 0;
}

void ZipArchives::FullListing(TZipObj& zip) {
    // Order matters: the target is set, rows and totals are cleared, and ListFiles fills the tree,
    // rows and totals through ZipListing. The rows are then sorted and the totals shown.
    ListingTarget = ltTreeAndList;
    rows_.clear();
    emit listCleared();
    ResetCounters();
    zip.TotalSize = 0;
    zip.TotalPacked = 0;
    Zip.ZipFileName = zip.ZipPath;
    Zip.FilesToProcess = {QStringLiteral("*.*")};
    Zip.ListFiles();
    Zip.pumpEvents();
    SortRowsByName();
    Zip.pumpEvents();
    ShowStatus(StatusTotals());
    emit listChanged();
    ListingTarget = ltNone;
}

void ZipArchives::SortRowsByName() {
    // Each name is folded to one case once, not at every comparison, and the rows are moved once:
    // a large archive's listing is sorted in a fraction of the time.
    std::vector<std::pair<QString, qsizetype>> keys;
    keys.reserve(size_t(rows_.size()));
    // Example: "B.htm" and "a.htm" fold to "b.htm" and "a.htm", so "a.htm" sorts first. The stable
    // sort keeps listing order among names that fold alike.
    for (qsizetype i = 0; i < rows_.size(); ++i)
        keys.emplace_back(rows_[i].Name.toCaseFolded(), i);
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<ZipListRow> sorted;
    sorted.reserve(rows_.size());
    for (const auto& key : keys)
        sorted.append(std::move(rows_[key.second]));
    // The moved-from rows are discarded by this assignment.
    rows_ = std::move(sorted);
}

void ZipArchives::ListSelected() {
    ListingTarget = ltList;
    rows_.clear();
    emit listCleared();
    ResetCounters();
    if (selected_) {
        Zip.ZipFileName = selected_->Zip->ZipPath;
        Zip.FilesToProcess = {TZipObj::Pattern(selected_)};
        Zip.ListFiles();
    }
    ShowStatus(StatusTotals());
    emit listChanged();
    ListingTarget = ltNone;
}

void ZipArchives::ListPages() {
    ListingTarget = ltPages;
    pages_.clear();
    emit pagesCleared();
    // The totals describe the entry list, not the pages: they are kept as they were.
    const int count = ListedCount;
    const qint64 size = ListedSize;
    const qint64 packed = ListedPacked;
    // File type groups are reloaded on each page listing, so stored changes apply.
    pageGroups_ = LoadFileTypeGroups(app_.store());
    if (selected_) {
        Zip.ZipFileName = selected_->Zip->ZipPath;
        Zip.FilesToProcess = {QStringLiteral("*.*")};
        Zip.ListFiles();
    }
    ListedCount = count;
    ListedSize = size;
    ListedPacked = packed;
    emit pagesChanged();
    ListingTarget = ltNone;
}

void ZipArchives::ZipListing(const TXcdFileStats& stats) {
    // A folder entry such as "a/" gives an empty file part. It makes no tree node, but it still
    // becomes a row.
    const QString folder = TZipObj::FolderOf(stats.FileName);
    const QString file = stats.FileName.mid(folder.size());
    if (ListingTarget == ltPages) {
        if (FileTypeGroups::IsPage(pageGroups_.OfFile(file)))
            pages_.append(ZipPageRow{TZipObj::NodeText(file, stats.Comment), stats.FileName});
    }
    if (ListingTarget == ltTreeAndList && selected_ && !file.isEmpty()) {
        TZipObj* zip = selected_->Zip;
        // A duplicate name gets no new node, yet its sizes are still added to the totals.
        zip->AddEntry(stats.FileName, stats.Comment);
        zip->TotalSize += stats.Size;
        zip->TotalPacked += stats.PackedSize;
    }
    if (ListingTarget == ltTreeAndList || ListingTarget == ltList)
        rows_.append(ZipListRow{file, stats.Size, stats.PackedSize, stats.Ratio, stats.DateTime, folder,
                                stats.Comment});
    // The progress of an opening goes to the status line a few times a second, not per entry:
    // a large archive would otherwise spend more time redrawing the line than listing.
    if (ZipActivity == zaOpening && (ListedCount == 0 || !progressShown_.isValid() ||
                                     progressShown_.elapsed() >= kProgressIntervalMs)) {
        progressShown_.start();
        ShowStatus(QStringLiteral("Opening Zip File..."), ListedCount, EntryTotal);
    }
    ++ListedCount;
    ListedSize += stats.Size;
    ListedPacked += stats.PackedSize;
}

QString ZipArchives::StatusTotals() {
    if (ListedSize != 0) {
        // Example: 1000 bytes packed to 250 gives 100 − 25 = 75% saved.
        const double saved = 100.0 - double(ListedPacked) / double(ListedSize) * 100.0;
        return QStringLiteral("Total: %1 files  %2 / %3 bytes (%4%)")
            .arg(ListedCount)
            .arg(ListedSize)
            .arg(ListedPacked)
            .arg(qRound(saved));
    }
    // When nothing was listed, the component's entry count is shown, or 0 when no archive is set.
    return QStringLiteral("Total: %1 files  ").arg(Zip.ZipFileName.isEmpty() ? 0 : Zip.EntryCount());
}

QString ZipArchives::SelectionTotals(const QList<ZipListRow>& rows) {
    qint64 size = 0;
    qint64 packed = 0;
    for (const ZipListRow& row : rows) {
        size += row.Size;
        packed += row.Packed;
    }
    // The selected rows' sizes are summed. A total of zero gives the short form without byte
    // counts.
    if (size != 0)
        return QStringLiteral("Selected %1 files  %2 / %3 bytes").arg(rows.size()).arg(size).arg(packed);
    return QStringLiteral("Selected %1 files ").arg(rows.size());
}
