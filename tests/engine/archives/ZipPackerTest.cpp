/*
 * Exercises ZipPacker, which packs a zip-mode task's downloaded files into the task's archive
 * through the shared ZipArchives model, on each Tick. Each test reports files with the queue's
 * AppendToArchive as the download code would, then ticks: a tick packs everything waiting in one
 * operation, or completes or fails the run once the download is complete and nothing is left. The
 * fixture supplies the task through CurrentTask and records the callbacks CompleteRun and FailRun,
 * each of which must find the packer already disabled. Other tests check that ticks wait while the
 * archive view is busy, and that opening the archive for a run puts back finished items it lacks
 * and clears half-written copies.
 */
#include "engine/archives/ZipModelFixture.h"

#include "engine/queue/TTKQItem.h"
#include "engine/documents/TTKTask.h"
#include "engine/archives/ZipPacker.h"
#include "engine/documents/TempFiles.h"
#include "engine/queue/ItemFiles.h"

#include <QDateTime>

#include <optional>

namespace {

// A zip-mode task of a fresh home whose run is being packed: its downloaded files lie in its own
// temporary folder, its archive in the downloads folder, and run control's completion and
// failure are recorded.
class ZipPackerTest : public ZipModelFixture {
protected:
    // The destination is Site.zip in the downloads folder, and the status is downloading, so ticks
    // pack but do not complete.
    void SetUp() override {
        ZipModelFixture::SetUp();
        task = std::make_unique<TTKTask>(app());
        task->TaskName = "Site";
        task->FilePath = app().TasksFolder + "General/Site.tkt";
        task->URL = "http://site.test/index.html";
        task->Destination = app().GetDownloadsFolder() + "Site.zip";
        task->Status = tsDownloading;
        // The packer is built after the task, since its callbacks read task and packer through
        // this.
        MakePacker();
    }
    void TearDown() override {
        packer.reset();
        task.reset();
        ZipModelFixture::TearDown();
    }

    // Also used to rebuild the packer over a fresh model, as a new run would.
    void MakePacker() {
        packer = std::make_unique<ZipPacker>(*model);
        packer->CurrentTask = [this] { return task.get(); };
        // Records the status the task has at completion; the packer must already be disabled by
        // then.
        packer->CompleteRun = [this](TTKTask& t) {
            completions.append(t.Status);
            EXPECT_FALSE(packer->Enabled());
        };
        // Counts failures, with the same rule that the packer is disabled first.
        packer->FailRun = [this](TTKTask&) {
            ++failures;
            EXPECT_FALSE(packer->Enabled());
        };
    }

    // The task's own temporary folder, under which downloaded files lie by host and path.
    QString folder() { return TaskRootFolder(app(), *task); }

    // A finished item of the queue (a parsed page, a saved resource) with its file, when given.
    TTKQItem* Finished(const QString& relative, const QByteArray& title = {},
                       std::optional<QByteArray> data = QByteArray("data"), int state = -1) {
        // The URL is site.test plus the relative path; .htm files are HTML, anything else Images.
        auto item = std::make_unique<TTKQItem>();
        item->URL = "http://site.test/" + relative.toUtf8();
        item->FileType = relative.endsWith(".htm") ? "HTML" : "Images";
        item->Title = title;
        // A negative state chooses qsParsed for pages and qsSaved for other files, the states of
        // finished items.
        item->State = quint8(state >= 0 ? state : relative.endsWith(".htm") ? qsParsed : qsSaved);
        item->Mark = 1;
        const QString file = folder() + "site.test/" + relative;
        // With no data (nullopt), the item is finished in the queue but its file does not exist.
        if (data)
            writeFile(file, *data);
        TTKQItem* queued = task->Queue.AddItem(std::move(item));
        // LocalFile is set on the queued item, after AddItem has taken ownership of it.
        queued->LocalFile = file;
        return queued;
    }
    // A downloaded file reported for packing, as the dispatcher or the page worker reports it.
    TTKQItem* Download(const QString& relative, const QByteArray& title = {},
                       const QByteArray& data = "data") {
        // Finishes the item, then reports its file for packing, which raises the queue's archive
        // count.
        TTKQItem* queued = Finished(relative, title, data);
        task->Queue.AppendToArchive(queued->LocalFile, queued);
        return queued;
    }

    // Entry names read with libzip, sorted so tests can compare lists.
    QStringList entries() {
        QStringList names = ZipModelFixture::commentsOf(task->Destination).keys();
        names.sort();
        return names;
    }

    std::unique_ptr<TTKTask> task;
    std::unique_ptr<ZipPacker> packer;
    QList<int> completions;
    int failures = 0;
};

// One tick packs all three waiting files in a single operation, with each page's title as the
// entry's comment and in its node's text.
TEST_F(ZipPackerTest, EverythingWaitingIsPackedInOneOperationWithPageTitlesAsComments) {
    TZipNode* top = packer->OpenTaskArchive(*task);
    ASSERT_NE(top, nullptr);
    // The packer marks the task archive as extracted, so browsing does not unpack it.
    EXPECT_TRUE(top->Zip->Extracted);
    packer->SetEnabled(true);
    // The byte 0xE9 is é in Windows-1252 and is stored as UTF-8 in the comment.
    Download("index.htm", "Caf\xe9 home"); // Windows-1252 title
    TTKQItem* released = Download("about.htm", "About us");
    task->Queue.StoreItem(released);
    // With the item's details released, the packer has to read the title back from the stored
    // queue.
    TaskQueue::ReleaseDetails(released); // its title must be read back from the queue
    Download("img/logo.gif");

    packer->Tick();
    EXPECT_EQ(packer->Operations(), 1);
    EXPECT_EQ(task->Queue.ArchiveCount(), 0);
    const QMap<QString, QString> comments = commentsOf(task->Destination);
    EXPECT_EQ(comments.value("site.test/index.htm"), QString::fromUtf8("Caf\xc3\xa9 home"));
    EXPECT_EQ(comments.value("site.test/about.htm"), "About us");
    // A non-page file gets an empty comment.
    EXPECT_EQ(comments.value("site.test/img/logo.gif"), "");
    EXPECT_EQ(comments.size(), 3);
    ASSERT_TRUE(top->Zip->Entries.contains("site.test/index.htm"));
    EXPECT_EQ(top->Zip->Entries.value("site.test/index.htm")->Text,
              QString::fromUtf8("index.htm   (Caf\xc3\xa9 home)"));
    EXPECT_TRUE(top->Zip->Folders.contains("site.test/img/"));
    EXPECT_TRUE(testsClean(task->Destination));
    // After packing, the packing mark is removed, the lock released and the model's adding flag
    // and comments back to how a user operation needs them.
    EXPECT_FALSE(QFile::exists(ZipPacker::PackingMarkOf(folder())));
    EXPECT_EQ(model->ZipLock, 0);
    EXPECT_TRUE(model->AddingUserFiles);
    EXPECT_TRUE(model->CurrentComments.isEmpty());

    // A long title is cut to 255 characters.
    Download("long.htm", QByteArray(400, 'T'));
    // Pacing is turned off so this tick packs right after the previous packing.
    packer->Pacing = false;
    packer->Tick();
    // 400 title bytes become a comment of 255.
    EXPECT_EQ(commentsOf(task->Destination).value("site.test/long.htm"), QString(255, 'T'));

    // Completion: status 5 with nothing left gives "Zipped!" and run control's completion.
    task->Status = tsDownloadComplete;
    packer->Tick();
    EXPECT_EQ(completions, QList<int>({tsZipped}));
    EXPECT_EQ(task->Status, tsZipped);
    EXPECT_FALSE(packer->Enabled());
}

// With ZipLast set, files wait in the queue until the download completes, then go in one
// operation, and the tick after that completes the run.
TEST_F(ZipPackerTest, ZipLastPacksNothingBeforeTheDownloadCompletes) {
    task->ZipLast = true;
    packer->OpenTaskArchive(*task);
    packer->SetEnabled(true);
    Download("a.htm", "A");
    Download("b.gif");
    for (int i = 0; i < 3; ++i)
        packer->Tick();
    EXPECT_EQ(packer->Operations(), 0);
    EXPECT_TRUE(entries().isEmpty());
    EXPECT_EQ(task->Queue.ArchiveCount(), 2);

    task->Status = tsDownloadComplete;
    packer->Tick();
    EXPECT_EQ(packer->Operations(), 1);
    EXPECT_EQ(entries(), QStringList({"site.test/a.htm", "site.test/b.gif"}));
    // The tick that packs does not complete the run; only a tick finding nothing left does.
    EXPECT_TRUE(completions.isEmpty()); // the next tick completes
    packer->Tick();
    EXPECT_EQ(completions, QList<int>({tsZipped}));
    EXPECT_TRUE(testsClean(task->Destination));
}

// In intranet mode nothing is packed, and the run completes with tsTaskComplete instead of
// tsZipped, leaving no archive file.
TEST_F(ZipPackerTest, IntranetModeCompletesAtDownloadCompleteWithoutPacking) {
    task->IntranetMode = true;
    packer->SetEnabled(true);
    packer->Tick();
    EXPECT_TRUE(completions.isEmpty());
    task->Status = tsDownloadComplete;
    packer->Tick();
    packer->Tick();
    EXPECT_EQ(completions, QList<int>({tsTaskComplete}));
    EXPECT_EQ(task->Status, tsTaskComplete);
    EXPECT_FALSE(QFile::exists(task->Destination));
}

// A tick does nothing while the model extracts or a listing is pending; the next tick packs and
// the one after completes.
TEST_F(ZipPackerTest, WaitsWhileTheArchiveViewIsBusy) {
    packer->OpenTaskArchive(*task);
    Download("a.htm");
    task->Status = tsDownloadComplete;
    model->ZipActivity = zaExtracting;
    packer->Tick();
    model->ZipActivity = zaIdle;
    model->ListingTarget = ltList;
    packer->Tick();
    model->ListingTarget = ltNone;
    EXPECT_EQ(packer->Operations(), 0);
    EXPECT_TRUE(completions.isEmpty());
    packer->Tick();
    packer->Tick();
    EXPECT_EQ(entries(), QStringList({"site.test/a.htm"}));
    EXPECT_EQ(completions, QList<int>({tsZipped}));
}

// Packing selects the task's archive and keeps the user from selecting another until it ends; an
// archive the user closed is opened again for the next files.
TEST_F(ZipPackerTest, OtherArchivesCannotBeSelectedWhilePackingAndTheTaskArchiveIsSelectedForIt) {
    const QString otherPath = app().GetDownloadsFolder() + "other.zip";
    craftZip(otherPath, {{"o.htm", "o"}});
    TZipNode* taskTop = packer->OpenTaskArchive(*task);
    TZipNode* otherTop = model->OpenZip(otherPath);
    ASSERT_EQ(model->Selected(), otherTop);
    QList<bool> refused;
    QObject::connect(model.get(), &ZipArchives::status, [&](const QString& text, int, int) {
        // The handler runs on each "Adding: " status, during the packing, and records whether
        // Select was refused.
        if (text.startsWith("Adding: "))
            refused.append(!model->Select(otherTop));
    });
    Download("a.htm");
    packer->Tick();
    EXPECT_EQ(refused, QList<bool>({true}));
    EXPECT_EQ(model->Selected(), taskTop);
    EXPECT_EQ(entries(), QStringList({"site.test/a.htm"}));
    // The other archive is left with its one entry.
    EXPECT_EQ(commentsOf(otherPath).keys(), QStringList({"o.htm"}));

    // The user closes the task's archive: it is opened again for the next files.
    model->CloseZip();
    Download("b.htm");
    packer->Pacing = false;
    packer->Tick();
    EXPECT_EQ(entries(), QStringList({"site.test/a.htm", "site.test/b.htm"}));
    // TaskArchive points to the reopened archive, which holds the new entry.
    ASSERT_NE(packer->TaskArchive(), nullptr);
    EXPECT_TRUE(packer->TaskArchive()->Entries.contains("site.test/b.htm"));
}

// Opening a task archive for a run recovers from a run killed mid-way: finished items missing from
// the archive are queued for packing if their files exist, or set back to be fetched again if not.
TEST_F(ZipPackerTest, FinishedItemsTheArchiveLacksArePutBackWhenItIsOpenedForARun) {
    // What a run killed at some moment leaves: the queue file records finished items, some of
    // them packed, some not; their files lie in the task's folder.
    craftZip(task->Destination, {{"site.test/packed.htm", "old"}});
    Finished("packed.htm", "Packed");
    Finished("parsed.htm", "Parsed page");
    Finished("saved.gif");
    Finished("unchanged.gif", {}, QByteArray("same"), qsUpdated);
    // A page still in qsSaved waits for its conversion, so it is not packed.
    Finished("waiting.htm", {}, QByteArray("<html>"), qsSaved); // the page worker's, not yet converted
    // A failed item is not finished and is left alone.
    Finished("failed.gif", {}, std::nullopt, qsError);
    TTKQItem* gone = Finished("gone.htm", "Gone", std::nullopt);
    TTKQItem* update = Finished("update.gif", {}, std::nullopt, qsUpdated);
    // Mark 3 set on an item whose file is gone; recovery resets it to 1.
    update->Mark = 3;
    const qint64 bytes = task->TotalBytes;

    // A packing was under way when it was killed: its half-written copy goes at once, a complete
    // archive of such a name (someone's copy) stays.
    writeFile(ZipPacker::PackingMarkOf(folder()), "");
    const QString leftover = writeFile(task->Destination + ".Ab12Cd", "half written");
    const QString backup = task->Destination + ".backup";
    // A complete archive copy beside it must survive.
    ASSERT_TRUE(QFile::copy(task->Destination, backup));

    packer->OpenTaskArchive(*task);
    EXPECT_FALSE(QFile::exists(leftover));
    EXPECT_TRUE(QFile::exists(backup));
    EXPECT_FALSE(QFile::exists(ZipPacker::PackingMarkOf(folder())));
    // Pending counts parsed.htm, saved.gif and unchanged.gif: packed.htm is in the archive,
    // waiting.htm and failed.gif are left, gone.htm and update.gif have no file.
    EXPECT_EQ(packer->Pending(), 3);
    // Neither packed nor kept: fetched again, in full.
    EXPECT_EQ(gone->State, qsNone);
    EXPECT_EQ(update->State, qsNone);
    EXPECT_EQ(update->Mark, 1);
    // gone.htm, set back to qsNone, is the next page to fetch.
    EXPECT_EQ(task->Queue.NextPage(), gone);
    // Bytes counted for items to fetch again may be taken off the total, never added.
    EXPECT_LE(task->TotalBytes, bytes);

    task->Status = tsDownloadComplete;
    packer->Tick();
    // packed.htm keeps its single entry, and the three pending files join it.
    EXPECT_EQ(entries(), QStringList({"site.test/packed.htm", "site.test/parsed.htm", "site.test/saved.gif",
                                      "site.test/unchanged.gif"}));
    EXPECT_EQ(commentsOf(task->Destination).value("site.test/parsed.htm"), "Parsed page");
    packer->Tick();
    EXPECT_EQ(completions, QList<int>({tsZipped}));
    EXPECT_TRUE(testsClean(task->Destination));
}

// Without the packing mark, a suffixed copy is removed only when unchanged for a while: one an
// hour old goes, a fresh one stays.
TEST_F(ZipPackerTest, AHalfWrittenArchiveCopyStaysWhileItMayBeSomeoneElsesWrite) {
    // Without the task's own packing cut short, only a copy that has not changed for a while
    // goes: another program may be writing the archive now.
    craftZip(task->Destination, {{"site.test/a.htm", "a"}});
    const QString stale = writeFile(task->Destination + ".Ab12Cd", "half written");
    const QString fresh = writeFile(task->Destination + ".Zz99Yy", "being written");
    {
        QFile file(stale);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // The stale copy's modification time is set an hour back.
        file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime);
    }
    packer->OpenTaskArchive(*task);
    EXPECT_FALSE(QFile::exists(stale));
    EXPECT_TRUE(QFile::exists(fresh));
}

// A failed write fails the run once, with a message, and keeps the downloaded files so a later run
// packs them.
TEST_F(ZipPackerTest, AnArchiveThatCannotBeWrittenEndsTheRunIncompleteAndANewRunPacksTheFiles) {
    // The archive's folder cannot be made: a file stands where it would be.
    const QString blocker = writeFile(work("blocked"), "a file");
    // The archive's folder would have to be made where a file already is.
    task->Destination = blocker + "/Site.zip";
    packer->OpenTaskArchive(*task);
    packer->SetEnabled(true);
    Download("a.htm", "A");
    Download("b.gif");
    task->Status = tsDownloadComplete;
    packer->Tick();
    EXPECT_EQ(failures, 1);
    EXPECT_TRUE(completions.isEmpty());
    ASSERT_EQ(messages.shown().size(), 1);
    // The message names the archive and points the user to resuming the task.
    EXPECT_TRUE(messages.shown().last().text.startsWith("Could not write the archive " + task->Destination + ":\n"))
        << messages.shown().last().text.toStdString();
    EXPECT_TRUE(messages.shown().last().text.contains("resume the task"));
    EXPECT_TRUE(QFile::exists(folder() + "site.test/a.htm"));
    EXPECT_TRUE(QFile::exists(folder() + "site.test/b.gif"));
    // The mark is cleared after a failed packing too.
    EXPECT_FALSE(QFile::exists(ZipPacker::PackingMarkOf(folder())));

    // Once the folder can be made, the next run packs what waits.
    ASSERT_TRUE(QFile::remove(blocker));
    // A fresh model and packer stand for the new run; the old packer goes first since it refers to
    // the old model.
    packer.reset();
    model = std::make_unique<ZipArchives>(app());
    MakePacker();
    packer->OpenTaskArchive(*task);
    // The two files whose packing failed are found again and queued.
    EXPECT_EQ(packer->Pending(), 2);
    packer->Tick();
    EXPECT_EQ(entries(), QStringList({"site.test/a.htm", "site.test/b.gif"}));
    packer->Tick();
    EXPECT_EQ(completions, QList<int>({tsZipped}));
}

// A file gone before its packing is skipped with a notice; the run then fails as lacking files
// instead of completing.
TEST_F(ZipPackerTest, AFileGoneBeforePackingIsSkippedAndTheRunDoesNotEndAsZipped) {
    packer->OpenTaskArchive(*task);
    Download("kept.htm");
    TTKQItem* gone = Download("gone.htm");
    QFile::remove(gone->LocalFile);
    task->Status = tsDownloadComplete;
    packer->Tick();
    EXPECT_EQ(entries(), QStringList({"site.test/kept.htm"}));
    ASSERT_FALSE(messages.shown().isEmpty());
    EXPECT_EQ(messages.shown().last().text, "Some files were skipped while adding.");
    EXPECT_FALSE(packer->TaskArchive()->Entries.contains("site.test/gone.htm"));
    // With the download complete and nothing waiting, the tick fails the run because a file was
    // skipped.
    packer->Tick();
    EXPECT_TRUE(completions.isEmpty());
    EXPECT_EQ(failures, 1);
    EXPECT_TRUE(messages.shown().last().text.contains("lacks files")) << messages.shown().last().text.toStdString();
}

} // namespace

namespace {

// A tick while a user operation runs does nothing, and during packing the task's archive can be
// neither closed nor replaced.
TEST_F(ZipPackerTest, TheTimerWaitsForAUserOperationAndTheArchiveStaysOpenWhilePacked) {
    TZipNode* top = packer->OpenTaskArchive(*task);
    Download("old.htm");
    packer->Tick();
    ASSERT_EQ(entries(), QStringList({"site.test/old.htm"}));

    // A tick that comes while the user's delete runs does nothing.
    Download("new.htm");
    task->Status = tsDownloadComplete;
    int ticks = 0;
    // The connection is kept so it can be removed after the delete; its tick runs inside the
    // delete.
    auto during = QObject::connect(model.get(), &ZipArchives::status, [&](const QString& text, int, int) {
        if (text.startsWith("Deleting: ")) {
            packer->Tick();
            ++ticks;
        }
    });
    EXPECT_EQ(model->DeleteEntries({"site.test/old.htm"}), 0);
    QObject::disconnect(during);
    EXPECT_EQ(ticks, 1);
    // Only the first packing counted; the tick during the delete added no operation.
    EXPECT_EQ(packer->Operations(), 1);
    EXPECT_TRUE(messages.shown().isEmpty()) << messages.texts().join("|").toStdString();

    // Closing the archive, or opening another, from within the packing is refused.
    const QString otherPath = work("other.zip");
    craftZip(otherPath, {{"o.htm", "o"}});
    QList<TZipNode*> opened;
    // This handler stays connected; during the next packing it tries to close the task archive and
    // open another.
    QObject::connect(model.get(), &ZipArchives::status, [&](const QString& text, int, int) {
        if (text.startsWith("Adding: ")) {
            model->CloseZip();
            opened.append(model->OpenZip(otherPath));
        }
    });
    packer->Tick();
    // new.htm went in, and old.htm stays deleted from the archive.
    EXPECT_EQ(entries(), QStringList({"site.test/new.htm"}));
    ASSERT_EQ(model->Archives().size(), 1u);
    EXPECT_EQ(model->Archives().front()->Root(), top);
    EXPECT_TRUE(top->Zip->Entries.contains("site.test/new.htm"));
    EXPECT_FALSE(top->Zip->Entries.contains("site.test/old.htm"));
    // Close did nothing and OpenZip returned nullptr, so the task archive is still the only open
    // one.
    EXPECT_EQ(opened, QList<TZipNode*>({nullptr}));
    // Nothing waits and the download is complete, so this tick completes the run as zipped.
    packer->Tick();
    EXPECT_EQ(completions, QList<int>({tsZipped}));
}

} // namespace
