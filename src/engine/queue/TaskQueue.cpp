/*
 * Keeps a task's queue: the ".dwn" file's line pairs in lines_, one TTKQItem per pair in items_ at
 * the same number, and indexes over them by address, by local file key, and as selection sets of
 * pages to fetch, resources to fetch, saved pages to parse and pages taken. One mutex guards all
 * of them; most methods copy what they need under it and call the view or emit status after
 * releasing it. LoadQueueFile reads the lines and OpenQueue then fills the items from them;
 * StoreItem, SetState and AddItem call ReindexLocked so selection follows every change, and
 * SaveQueue writes the lines back. A referrer equal to another queued address is held as that
 * line's number in referrerOf_ instead of inside the data line.
 */
#include "engine/queue/TaskQueue.h"

#include "engine/documents/FileTypes.h"
#include "engine/queue/QueueView.h"
#include "engine/documents/TTKApp.h"
#include "engine/documents/TTKTask.h"
#include "pages/LocalLocation.h"
#include "platform/Clock.h"
#include "platform/MessageSink.h"
#include "platform/SafeFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <charconv>

namespace {

constexpr int kProgressStep = 50; // "Opening task...." every fiftieth item

// An address line may not hold a line break.
QByteArray CleanAddress(const QByteArray& url) {
    // The common case returns the array as given, with no scan-and-copy.
    if (!url.contains('\r') && !url.contains('\n'))
        return url;
    QByteArray clean = url;
    clean.replace('\r', QByteArray()).replace('\n', QByteArray());
    return clean;
}

} // namespace

TaskQueue::TaskQueue(TTKTask& task) : task_(task) {}

TaskQueue::~TaskQueue() = default;

// ---------------------------------------------------------------------------------------------
// Items

int TaskQueue::NumberOfLocked(const TTKQItem* item) const {
    // Index counts both lines of each pair, so the item number is Index / 2; the item must also be
    // the very object at that slot, so an item from a cleared queue gives -1.
    if (!item || item->Index < 0)
        return -1;
    const std::size_t n = std::size_t(item->Index / 2);
    return n < items_.size() && &items_[n] == item ? int(n) : -1;
}

// Copies the two lines under the lock and decodes them after releasing it; Text undoes the field
// escaping. A referrer held apart comes from the referenced line's address. An item not in this
// queue is left as it was.
void TaskQueue::LoadDetails(TTKQItem* item) const {
    QByteArray url;
    QByteArray data;
    QByteArray referrer;
    {
        Lock lock(mutex_);
        const int n = NumberOfLocked(item);
        if (n < 0)
            return;
        url = lines_[std::size_t(n)].Address().toByteArray();
        data = lines_[std::size_t(n)].Data().toByteArray();
        referrer = ReferrerLocked(std::size_t(n));
    }
    using namespace QueueFile;
    item->URL = url;
    item->Result = Text(data, colResult);
    item->Referrer = referrer;
    item->LastModified = Text(data, colLastModified);
    item->Title = Text(data, colTitle);
    item->IsFrame = Text(data, colIsFrame);
}

// Reads from the stored lines, not from the item's texts, so it works whether or not the details
// are loaded; IsFrame compares the raw field with "Y".
bool TaskQueue::ReadPageFacts(const TTKQItem* item, PageFacts& facts) const {
    Lock lock(mutex_);
    const int n = NumberOfLocked(item);
    if (n < 0)
        return false;
    facts.URL = lines_[std::size_t(n)].Address().toByteArray();
    facts.IsFrame = QueueFile::Field(lines_[std::size_t(n)].Data(), QueueFile::colIsFrame) == "Y";
    facts.Level = item->Level;
    facts.Mark = item->Mark;
    return true;
}

// An emptied text means "not loaded", so a later StoreItem keeps the stored fields instead of
// blanking them.
void TaskQueue::ReleaseDetails(TTKQItem* item) {
    if (!item)
        return;
    item->URL = QByteArray();
    item->Result = QByteArray();
    item->Referrer = QByteArray();
    item->LastModified = QByteArray();
    item->Title = QByteArray();
}

// Writes the eleven fields in column order. A text that is empty in memory is copied from the
// stored line as it stands, already escaped; any other is cleaned. Numbers always come from the
// item. With referrerApart the referrer column is left empty and Write supplies it from the
// referenced line.
QByteArray TaskQueue::BuildDataLine(const TTKQItem& item, QByteArrayView stored, bool referrerApart) const {
    using namespace QueueFile;
    // Written field by field into one buffer: a line is made for every change of an item.
    QByteArray line;
    line.reserve(stored.size() + 128);
    const auto put = [&line](QByteArrayView field) {
        line.append(field);
        line.append(kSeparator);
    };
    const auto number = [&put](qint64 value) {
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        put(QByteArrayView(digits, end - digits));
    };
    const auto text = [&](const QByteArray& value, int column) {
        put(value.isEmpty() ? Field(stored, column) : CleanField(value));
    };
    number(item.State);
    put(item.Result.isEmpty() ? Field(stored, colResult) : CleanResult(item.Result));
    text(item.FileType.toLatin1(), colFileType);
    // Column 3 is always written empty.
    put(QByteArrayView());
    number(item.Level);
    if (referrerApart)
        put(QByteArrayView());
    else
        text(item.Referrer, colReferrer);
    text(item.LastModified, colLastModified);
    number(item.Mark);
    text(item.Title, colTitle);
    number(item.Size);
    text(item.IsFrame, colIsFrame);
    return line;
}

bool TaskQueue::StoreItem(TTKQItem* item) {
    bool empty;
    {
        Lock lock(mutex_);
        empty = lines_.empty();
    }
    // An empty queue may be one not yet read: loading first gives the item's data line its stored
    // fields to build on.
    if (empty && !LoadQueueFile())
        return false;
    Lock lock(mutex_);
    const int n = NumberOfLocked(item);
    if (n < 0)
        return false;
    QueueFile::LinePair& pair = lines_[std::size_t(n)];
    int& referrer = referrerOf_[std::size_t(n)];
    // A referrer given in memory that is no longer the queued address it was goes into the line.
    if (referrer >= 0 && !item->Referrer.isEmpty() &&
        QueueFile::WithoutLineBreaks(item->Referrer) != lines_[std::size_t(referrer)].Address())
        referrer = -1;
    // The line is rebuilt from the item over its old data; reindexing then moves the item between
    // selection sets.
    pair.SetData(BuildDataLine(*item, pair.Data(), referrer >= 0));
    ReindexLocked(n); // the mark may have changed
    dirty_ = true;
    return true;
}

// The row is shown while the texts are still in memory; releasing them comes last.
void TaskQueue::WriteBack(TTKQItem* item, bool release) {
    StoreItem(item);
    ShowItem(item);
    if (release)
        ReleaseDetails(item);
}

// Returning an item to qsNone undoes what its earlier finish added to the task's counters; other
// changes touch no counter. The state is then set under the lock and the item reindexed; status is
// emitted unless a batch in ChangeItems holds it back.
void TaskQueue::SetState(TTKQItem* item, int state) {
    if (!item)
        return;
    const int old = item->State;
    // qsDownloaded sits below qsSaved, so only qsError and states 5 to 11 are undone. An error
    // counted in both errors and saved; a saved-or-later item counted in saved and in TotalBytes.
    if (state == qsNone && (old == qsError || old >= qsSaved)) {
        const bool page = item->IsPage();
        if (old == qsError) {
            (page ? task_.PageErrors : task_.ResourceErrors) -= 1;
            (page ? task_.PagesSaved : task_.ResourcesSaved) -= 1;
        } else {
            (page ? task_.PagesSaved : task_.ResourcesSaved) -= 1;
            // An empty result in memory is one not loaded: the stored one decides.
            QByteArray result = item->Result;
            if (result.isEmpty()) {
                Lock lock(mutex_);
                const int n = NumberOfLocked(item);
                if (n >= 0)
                    result = QueueFile::Text(lines_[std::size_t(n)].Data(), QueueFile::colResult);
            }
            // Result "Incomplete (300 bytes)" with Size 1000 subtracts 300; any other result
            // subtracts Size.
            task_.TotalBytes -=
                TTKQItem::IsIncomplete(result) ? TTKQItem::IncompleteBytes(result) : item->Size;
        }
    }
    {
        Lock lock(mutex_);
        item->State = quint8(state);
        const int n = NumberOfLocked(item);
        if (n >= 0)
            ReindexLocked(n);
    }
    if (!quietStatus_)
        EmitStatus(QString(), 0, 0);
}

// Clears the stored field as well: an empty result in memory alone would make StoreItem keep the
// stored one. The file is marked dirty only when the stored field held something.
void TaskQueue::ClearResult(TTKQItem* item) {
    if (!item)
        return;
    item->Result = QByteArray();
    Lock lock(mutex_);
    const int n = NumberOfLocked(item);
    if (n < 0)
        return;
    QueueFile::LinePair& pair = lines_[std::size_t(n)];
    if (!QueueFile::Field(pair.Data(), QueueFile::colResult).isEmpty()) {
        pair.SetData(QueueFile::WithField(pair.Data(), QueueFile::colResult, QByteArrayView()));
        dirty_ = true;
    }
}

void TaskQueue::ShowItem(TTKQItem* item) {
    if (item && task_.ExploreList)
        task_.ExploreList->ShowItem(*item);
}

// A page waits in pages_ when marked qmDownload or qmMap in state qsNone; a resource waits in
// resources_ only for qmDownload, so a resource marked qmMap is never fetched. Either kind waits
// when marked qmUpdate in qsNone or qsDownloading. A saved page waits in saved_ for parsing; one
// leaving that state is dropped from taken_.
void TaskQueue::ReindexLocked(int number) {
    const TTKQItem& item = items_[std::size_t(number)];
    const int state = item.State;
    const int mark = item.Mark;
    const bool page = item.IsPage();
    const bool update = mark == qmUpdate && (state == qsNone || state == qsDownloading);
    pages_.Assign(number, page && (update || ((mark == qmDownload || mark == qmMap) && state == qsNone)));
    resources_.Assign(number, !page && (update || (mark == qmDownload && state == qsNone)));
    saved_.Assign(number, page && state == qsSaved);
    if (!(page && state == qsSaved))
        taken_.Erase(number);
}

// ---------------------------------------------------------------------------------------------
// The queue

QString TaskQueue::GetQueueFileName() {
    // Worked out once from the task file's folder and task name, then cached until
    // ForgetQueueFileName: "/tasks/a.xyz" with TaskName "site" gives "/tasks/site.dwn".
    if (queueFileName_.isEmpty())
        queueFileName_ = QFileInfo(task_.FilePath).absolutePath() + "/" + task_.TaskName + ".dwn";
    return queueFileName_;
}

void TaskQueue::ForgetQueueFileName() {
    queueFileName_.clear();
}

// Kept under the lock for LastError, then passed on to the application's messages outside it.
void TaskQueue::Report(const QString& error) {
    {
        Lock lock(mutex_);
        lastError_ = error;
    }
    task_.App().messages().error(error);
}

QString TaskQueue::LastError() const {
    Lock lock(mutex_);
    return lastError_;
}

// Reads and parses the whole file without the lock and installs the result under it. A missing
// file is an empty queue, not an error. A read or parse fault sets loadFailed_, which stops
// SaveQueue from overwriting the file.
bool TaskQueue::LoadQueueFile() {
    {
        Lock lock(mutex_);
        if (!lines_.empty())
            return true;
    }
    const QString path = GetQueueFileName();
    QFile file(path);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        loadFailed_ = true;
        Report(path + ": " + file.errorString());
        return false;
    }
    const QByteArray bytes = file.readAll();
    file.close();

    QueueFile::Lines lines;
    QueueFile::ParseError error;
    if (!QueueFile::Parse(bytes, lines, error)) {
        loadFailed_ = true;
        Report(QStringLiteral("%1 (line %2): %3").arg(path).arg(error.line).arg(error.text));
        return false;
    }
    Lock lock(mutex_);
    if (!lines_.empty())
        return true; // filled meanwhile
    lines_ = std::move(lines);
    // The file holds every referrer inside its line, so none is held apart yet.
    referrerOf_.assign(lines_.size(), -1);
    items_.clear();
    // Blank items, with Task null, that OpenQueue fills later.
    items_.resize(lines_.size());
    urlIndex_.Clear();
    urlIndex_.Reserve(lines_.size());
    for (std::size_t n = 0; n < lines_.size(); ++n)
        urlIndex_.Insert(lines_[n].Address(), int(n));
    fileIndex_.Clear();
    // The file index is left to be built on first need.
    fileIndexMade_ = false;
    pages_.Reserve(qint64(lines_.size()));
    resources_.Reserve(qint64(lines_.size()));
    saved_.Reserve(qint64(lines_.size()));
    taken_.Reserve(qint64(lines_.size()));
    return true;
}

bool TaskQueue::OpenQueue() {
    // processEvents below can call back into the queue; opening_ refuses a nested open, and Done
    // resets it on every return.
    if (opening_)
        return false;
    opening_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{opening_};

    if (!LoadQueueFile())
        return false;
    const quint64 generation = generation_;
    int total;
    {
        Lock lock(mutex_);
        total = int(lines_.size());
    }
    QueueView* view = task_.ExploreList;
    if (view)
        view->BeginUpdate();
    // Progress counts lines, two per item. With 120 items the maximum is 239; batches end at items
    // 0, 50, 100 and 119, reported as 1, 101, 201 and 239.
    const int maximum = 2 * total - 1;
    std::vector<TTKQItem*> made;
    bool ok = true;
    int n = 0;
    while (n < total) {
        // Items up to the next progress point are made under the lock; the explore view, the
        // status line and pending events are served between batches, without it.
        const int next = (n + kProgressStep - 1) / kProgressStep * kProgressStep;
        // The first batch holds item 0 alone, since 0 is itself a progress point.
        const int last = std::min(total - 1, next);
        made.clear();
        {
            Lock lock(mutex_);
            if (generation_ != generation || int(lines_.size()) < total) {
                ok = false; // the queue was cleared while events were served
                break;
            }
            for (; n <= last; ++n) {
                if (items_[std::size_t(n)].Task)
                    continue; // already open
                using namespace QueueFile;
                QueueFile::LinePair& pair = lines_[std::size_t(n)];
                FieldViews fields;
                SplitFields(pair.Data(), fields);
                // An empty column gives the default: a mark of qmDownload, else 0. Numbers were
                // checked by Parse, so the result is ignored.
                auto number = [&](int column, qint64 empty) {
                    const QByteArrayView text = fields[std::size_t(column)];
                    qint64 value = empty;
                    if (!text.isEmpty())
                        ParseInteger(text, value); // checked when the file was loaded
                    return value;
                };
                TTKQItem* item = &items_[std::size_t(n)];
                item->Task = &task_;
                item->Index = 2 * n;
                item->State = quint8(number(colState, 0));
                const QByteArrayView type = fields[colFileType];
                item->FileType = FileTypeName(QLatin1String(type.data(), type.size()));
                item->Mark = quint8(number(colMark, qmDownload));
                item->Level = int(number(colLevel, 0));
                item->Size = number(colSize, 0);
                if (item->State == qsDownloading || item->State == qsUpdating) {
                    // Cut off when the program ended: waiting again, on disk as well.
                    item->State = qsNone;
                    pair.SetData(WithField(pair.Data(), colState, "0"));
                    dirty_ = true;
                }
                made.push_back(item);
                ReindexLocked(n);
            }
        }
        for (TTKQItem* item : made)
            ShowItem(item);
        // n is one past the last item made.
        const int reported = n - 1;
        if (reported % kProgressStep == 0 || reported == total - 1)
            EmitStatus(QStringLiteral("Opening task...."), 2 * reported + 1, maximum);
        // Events are served only when an application object exists.
        if (QCoreApplication::instance())
            QCoreApplication::processEvents();
    }
    if (view)
        view->EndUpdate();
    EmitStatus(QString(), 0, 0);
    return ok;
}

bool TaskQueue::SaveQueue() {
    const QString path = GetQueueFileName();
    // Refuses to save after a failed load, since writing the queue then held would replace the
    // unread file's contents.
    if (loadFailed_) {
        // The file could not be read: writing this (empty) queue over it would lose it.
        Lock lock(mutex_);
        lastError_ = path + ": not saved, the queue file could not be read";
        return false;
    }
    // Written straight from the lines, without the lock: only this thread changes them, and
    // the workers' selections go on meanwhile.
    QString error;
    if (!WriteFileAtomically(
            path,
            [this](QIODevice& out) {
                // Referrers held apart are passed to Write so the file holds them in full.
                return QueueFile::Write(out, lines_, [this](std::size_t n) { return ReferrerApart(n); });
            },
            &error)) {
        Lock lock(mutex_);
        lastError_ = path + ": " + error;
        return false;
    }
    // After a successful write the save counter starts again and the AfterSave hook runs.
    dirty_ = false;
    saveCounter_ = 0;
    if (AfterSave)
        AfterSave();
    return true;
}

bool TaskQueue::SaveQueueIfDue() {
    // With an interval of 3, calls one to three only count; the fourth saves and resets the
    // counter.
    if (saveCounter_ < task_.App().QueueSaveInterval) {
        ++saveCounter_;
        return true;
    }
    return SaveQueue();
}

// Containers are swapped out under the lock, so the view is cleared and the memory freed outside
// it. generation_ moves on, so an OpenQueue serving events stops; loadFailed_ resets, so a new
// queue may be saved.
void TaskQueue::ClearQueue() {
    EmitStatus(QStringLiteral("Clearing previous task..."), 0, 0);
    ItemStore items;
    QueueFile::Lines lines;
    {
        Lock lock(mutex_);
        items.swap(items_);
        lines.swap(lines_);
        referrerOf_.clear();
        urlIndex_.Clear();
        fileIndex_.Clear();
        fileIndexMade_ = false;
        pages_.Clear();
        resources_.Clear();
        saved_.Clear();
        taken_.Clear();
        archive_.clear();
        dirty_ = false;
        loadFailed_ = false;
        ++generation_;
    }
    if (task_.ExploreList)
        task_.ExploreList->Clear();
    // `items` and `lines` are freed here, after the view has let go of them.
}

// Refuses a duplicate: an address already queued, or one whose local file key another item already
// has; either returns null and the passed item is destroyed. An added item counts towards
// TotalPages or TotalResources.
TTKQItem* TaskQueue::AddItem(std::unique_ptr<TTKQItem> item) {
    if (!item)
        return nullptr;
    TTKQItem* added = nullptr;
    {
        Lock lock(mutex_);
        const QByteArray url = CleanAddress(item->URL);
        if (FindLocked(url) >= 0)
            return nullptr;
        EnsureFileIndexLocked();
        const QByteArray file = LocalFileKey(url);
        if (FindFileLocked(file) >= 0)
            return nullptr;
        const int n = int(items_.size());
        item->Task = &task_;
        item->Index = 2 * n;
        (item->IsPage() ? task_.TotalPages : task_.TotalResources) += 1;
        // The referrer is nearly always the queued page the link was found on: its address is
        // then not held a second time.
        int referrer = -1;
        if (!item->Referrer.isEmpty()) {
            const QByteArray clean = QueueFile::WithoutLineBreaks(item->Referrer);
            referrer = FindLocked(clean);
            if (referrer >= 0 && lines_[std::size_t(referrer)].Address() != clean)
                referrer = -1; // the same address in other letter case
        }
        // The data line is built from the item before the item is moved into the store.
        lines_.emplace_back(url, BuildDataLine(*item, QByteArray(), referrer >= 0));
        referrerOf_.push_back(referrer);
        added = &items_.emplace_back(std::move(*item));
        urlIndex_.Insert(lines_.back().Address(), n);
        fileIndex_.Insert(file, n);
        ReindexLocked(n);
        dirty_ = true;
    }
    ShowItem(added);
    // Once the row is shown, only the lines hold the texts.
    ReleaseDetails(added);
    return added;
}

// ---------------------------------------------------------------------------------------------
// Selection

TTKQItem* TaskQueue::NextPage() const {
    Lock lock(mutex_);
    const qint64 n = pages_.First();
    return n < 0 ? nullptr : &items_[std::size_t(n)];
}

TTKQItem* TaskQueue::NextResource() const {
    Lock lock(mutex_);
    const qint64 n = resources_.First();
    return n < 0 ? nullptr : &items_[std::size_t(n)];
}

TTKQItem* TaskQueue::PageAwaitingParse() const {
    Lock lock(mutex_);
    const qint64 n = saved_.First();
    return n < 0 ? nullptr : &items_[std::size_t(n)];
}

// Skips saved pages already handed out; a taken page leaves taken_ when it stops being a saved
// page or when ReleaseTakenPages runs.
TTKQItem* TaskQueue::TakePageToParse() {
    Lock lock(mutex_);
    // The pages taken and not yet done are few: the worker has at most a couple in hand.
    qint64 n = saved_.First();
    while (n >= 0 && taken_.Contains(n))
        n = saved_.NextFrom(n + 1);
    if (n < 0)
        return nullptr;
    taken_.Insert(n);
    return &items_[std::size_t(n)];
}

void TaskQueue::ReleaseTakenPages() {
    Lock lock(mutex_);
    taken_.Clear();
}

TTKQItem* TaskQueue::FindURL(const QByteArray& url) const {
    Lock lock(mutex_);
    const int n = FindLocked(url);
    return n < 0 ? nullptr : &items_[std::size_t(n)];
}

bool TaskQueue::HasURL(const QByteArray& url) const {
    Lock lock(mutex_);
    return FindLocked(url) >= 0;
}

QByteArray TaskQueue::HeldURL(const QByteArray& url) const {
    Lock lock(mutex_);
    const int n = FindLocked(url);
    return n < 0 ? QByteArray() : lines_[std::size_t(n)].Address().toByteArray();
}

bool TaskQueue::HasURLOrLocalFile(const QByteArray& url) const {
    Lock lock(mutex_);
    if (FindLocked(url) >= 0)
        return true;
    EnsureFileIndexLocked();
    return FindFileLocked(LocalFileKey(url)) >= 0;
}

// Finds another item holding the same local file key; null when none is found, when the key is the
// item's own, or when that owner failed.
TTKQItem* TaskQueue::LocalFileOwner(const TTKQItem* item) const {
    Lock lock(mutex_);
    const int n = NumberOfLocked(item);
    if (n < 0)
        return nullptr;
    EnsureFileIndexLocked();
    // The item's own file is found without working its name out a second time.
    const int owner = FindFileLocked(LocalFileKey(lines_[std::size_t(n)].Address()), n);
    if (owner < 0 || owner == n)
        return nullptr;
    TTKQItem* found = &items_[std::size_t(owner)];
    // An owner that failed leaves the file to whoever can fetch it.
    return found->State == qsError ? nullptr : found;
}

QByteArray TaskQueue::LocalFileKey(QByteArrayView url) {
    return LocalLocation::OfURL(url.toByteArray()).RelativePath().toUtf8();
}

// The index holds item numbers only; each candidate's key is worked out from its address and kept
// in `other`, so the returned view stays valid while it is compared.
int TaskQueue::FindFileLocked(const QByteArray& key, int known) const {
    QByteArray other; // the key of an item met in the index, alive while it is compared
    return fileIndex_.Find(
        key,
        [this, &other](int n) {
            other = LocalFileKey(lines_[std::size_t(n)].Address());
            return QByteArrayView(other);
        },
        known);
}

// Built on first need over all lines; only the first item with a given key is entered, so the
// earliest queued item owns a shared file.
void TaskQueue::EnsureFileIndexLocked() const {
    if (fileIndexMade_)
        return;
    fileIndexMade_ = true;
    fileIndex_.Clear();
    fileIndex_.Reserve(lines_.size());
    for (std::size_t n = 0; n < lines_.size(); ++n) {
        const QByteArray key = LocalFileKey(lines_[n].Address());
        if (FindFileLocked(key) < 0)
            fileIndex_.Insert(key, int(n));
    }
}

int TaskQueue::Count() const {
    Lock lock(mutex_);
    return int(lines_.size());
}

TTKQItem* TaskQueue::Item(int number) const {
    Lock lock(mutex_);
    if (number < 0 || std::size_t(number) >= items_.size())
        return nullptr;
    TTKQItem* item = &items_[std::size_t(number)];
    // A slot not yet filled by OpenQueue has no Task and gives null.
    return item->Task ? item : nullptr;
}

QByteArray TaskQueue::AddressLine(int number) const {
    Lock lock(mutex_);
    return number >= 0 && std::size_t(number) < lines_.size()
               ? lines_[std::size_t(number)].Address().toByteArray()
               : QByteArray();
}

// Gives the line as the file holds it: a referrer held apart is escaped back into column 5.
QByteArray TaskQueue::DataLine(int number) const {
    Lock lock(mutex_);
    if (number < 0 || std::size_t(number) >= lines_.size())
        return QByteArray();
    const std::size_t n = std::size_t(number);
    const QByteArrayView referrer = ReferrerApart(n);
    return referrer.isNull() ? lines_[n].Data().toByteArray()
                             : QueueFile::WithField(lines_[n].Data(), QueueFile::colReferrer,
                                                    FieldText::Escape(referrer.toByteArray()));
}

int TaskQueue::FindLocked(const QByteArray& url) const {
    return urlIndex_.Find(url, [this](int n) { return lines_[std::size_t(n)].Address(); });
}

QByteArrayView TaskQueue::ReferrerApart(std::size_t n) const {
    // A null view means the referrer is stored inside the data line.
    const int referrer = referrerOf_[n];
    return referrer < 0 ? QByteArrayView() : lines_[std::size_t(referrer)].Address();
}

QByteArray TaskQueue::ReferrerLocked(std::size_t n) const {
    const QByteArrayView referrer = ReferrerApart(n);
    return referrer.isNull() ? QueueFile::Text(lines_[n].Data(), QueueFile::colReferrer)
                             : referrer.toByteArray();
}

// ---------------------------------------------------------------------------------------------
// Run preparations

void TaskQueue::StartFresh() {
    // Resets run timing and counters, then queues the task's start address at level 0. A map run
    // marks it qmMap and turns the run mode into rmRestart; AddItem refuses it if already queued.
    const TDateTime now = ToTDateTime(task_.App().clock().now());
    task_.LastRun = now;
    task_.RunStart = now;
    task_.ElapsedTime = 0;
    task_.PagesTaken = 0;
    task_.ResourcesTaken = 0;
    saveCounter_ = 0;
    auto item = std::make_unique<TTKQItem>();
    item->URL = task_.URL;
    item->FileType = FileTypeOfURL(task_.App().store(), task_.URL);
    item->State = qsNone;
    if (task_.RunMode == rmMap) {
        item->Mark = qmMap;
        task_.RunMode = rmRestart;
    } else {
        item->Mark = qmDownload;
    }
    item->Level = 0;
    AddItem(std::move(item));
}

void TaskQueue::PrepareResume() {
    const TDateTime now = ToTDateTime(task_.App().clock().now());
    task_.LastRun = now;
    // Resuming keeps the elapsed time by moving RunStart back by it.
    task_.RunStart = now - task_.ElapsedTime;
    task_.PagesTaken = 0;
    task_.ResourcesTaken = 0;
}

// Picks qualifying opened items under the lock, then changes each without it: details loaded,
// state reset to qsNone (undoing counters), change applied, stored and released. quietStatus_
// holds back per-item status until one final emit.
template <typename Change> void TaskQueue::ChangeItems(bool (*qualifies)(const TTKQItem&), Change change) {
    std::vector<TTKQItem*> chosen;
    {
        Lock lock(mutex_);
        items_.ForEach([&](TTKQItem& item) {
            if (item.Task && qualifies(item))
                chosen.push_back(&item);
        });
    }
    if (chosen.empty())
        return;
    quietStatus_ = true;
    for (TTKQItem* item : chosen) {
        LoadDetails(item);
        SetState(item, qsNone);
        change(item);
        WriteBack(item, true);
    }
    quietStatus_ = false;
    EmitStatus(QString(), 0, 0);
}

void TaskQueue::ReleaseRunning() {
    ChangeItems([](const TTKQItem& i) { return i.State == qsDownloading || i.State == qsUpdating; },
                [](TTKQItem*) {});
}

void TaskQueue::MarkForUpdate() {
    // States above qsDownloaded are the saved and later ones.
    ChangeItems([](const TTKQItem& i) { return i.State > qsDownloaded; },
                [this](TTKQItem* item) {
                    item->Mark = qmUpdate;
                    ClearResult(item);
                });
}

void TaskQueue::MarkForRetry() {
    ChangeItems([](const TTKQItem& i) { return i.State == qsError; },
                [this](TTKQItem* item) {
                    item->Size = 0;
                    ClearResult(item);
                });
}

// ---------------------------------------------------------------------------------------------
// Archive list

void TaskQueue::AppendToArchive(const QString& localFile, TTKQItem* item) {
    // Entries are added and taken only under the mutex, first in, first out.
    Lock lock(mutex_);
    archive_.push_back({localFile, item});
}

bool TaskQueue::TakeArchiveEntry(ArchiveEntry& entry) {
    Lock lock(mutex_);
    if (archive_.empty())
        return false;
    entry = archive_.front();
    archive_.pop_front();
    return true;
}

int TaskQueue::ArchiveCount() const {
    Lock lock(mutex_);
    return int(archive_.size());
}

void TaskQueue::EmitStatus(const QString& text, int position, int maximum) {
    // An empty text with position and maximum 0 clears the status line.
    emit task_.OnStatus(text, position, maximum);
}
