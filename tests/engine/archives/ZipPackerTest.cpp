#include "engine/archives/ZipModelFixture.h"

#include "engine/queue/TTKQItem.h"
#include "engine/documents/TTKTask.h"
#include "engine/archives/ZipPacker.h"

namespace {

// A zip-mode task of a fresh home whose run is being packed: its downloaded files lie in the
// temp folder, its archive in the downloads folder, and run control's completion is recorded.
class ZipPackerTest : public ZipModelFixture {
protected:
    void SetUp() override {
        ZipModelFixture::SetUp();
        task = std::make_unique<TTKTask>(app());
        task->TaskName = "Site";
        task->FilePath = app().TasksFolder + "General/Site.tkt";
        task->URL = "http://site.test/index.html";
        task->Destination = app().GetDownloadsFolder() + "Site.zip";
        task->Status = tsDownloading;
        MakePacker();
    }
    void TearDown() override {
        packer.reset();
        task.reset();
        ZipModelFixture::TearDown();
    }

    void MakePacker() {
        packer = std::make_unique<ZipPacker>(*model);
        packer->CurrentTask = [this] { return task.get(); };
        packer->CompleteRun = [this](TTKTask& t) {
            completions.append(t.Status);
            EXPECT_FALSE(packer->Enabled());
        };
    }

    // A downloaded file reported for packing, as the dispatcher or the page worker reports it.
    TTKQItem* Download(const QString& relative, const QByteArray& title = {},
                       const QByteArray& data = "data") {
        auto item = std::make_unique<TTKQItem>();
        item->URL = "http://site.test/" + relative.toUtf8();
        item->FileType = relative.endsWith(".htm") ? "HTML" : "Images";
        item->Title = title;
        item->LocalFile = writeFile(temp() + "site.test/" + relative, data);
        TTKQItem* queued = task->Queue.AddItem(std::move(item));
        task->Queue.AppendToArchive(queued->LocalFile, queued);
        return queued;
    }

    QStringList entries() {
        QStringList names = ZipModelFixture::commentsOf(task->Destination).keys();
        names.sort();
        return names;
    }

    std::unique_ptr<TTKTask> task;
    std::unique_ptr<ZipPacker> packer;
    QList<int> completions;
};

TEST_F(ZipPackerTest, EverythingWaitingIsPackedInOneOperationWithPageTitlesAsComments) {
    TZipNode* top = packer->OpenTaskArchive(*task);
    ASSERT_NE(top, nullptr);
    EXPECT_TRUE(top->Zip->Extracted);
    packer->SetEnabled(true);
    Download("index.htm", "Caf\xe9 home"); // Windows-1252 title
    TTKQItem* released = Download("about.htm", "About us");
    task->Queue.StoreItem(released);
    TaskQueue::ReleaseDetails(released); // its title must be read back from the queue
    Download("img/logo.gif");

    packer->Tick();
    EXPECT_EQ(packer->Operations(), 1);
    EXPECT_EQ(task->Queue.ArchiveCount(), 0);
    const QMap<QString, QString> comments = commentsOf(task->Destination);
    EXPECT_EQ(comments.value("site.test/index.htm"), QString::fromUtf8("Caf\xc3\xa9 home"));
    EXPECT_EQ(comments.value("site.test/about.htm"), "About us");
    EXPECT_EQ(comments.value("site.test/img/logo.gif"), "");
    EXPECT_EQ(comments.size(), 3);
    ASSERT_TRUE(top->Zip->Entries.contains("site.test/index.htm"));
    EXPECT_EQ(top->Zip->Entries.value("site.test/index.htm")->Text,
              QString::fromUtf8("index.htm   (Caf\xc3\xa9 home)"));
    EXPECT_TRUE(top->Zip->Folders.contains("site.test/img/"));
    EXPECT_TRUE(testsClean(task->Destination));
    EXPECT_FALSE(QFile::exists(packer->JournalPath(task->Destination)));
    EXPECT_EQ(model->ZipLock, 0);
    EXPECT_TRUE(model->AddingUserFiles);
    EXPECT_TRUE(model->CurrentComments.isEmpty());

    // A long title is cut to 255 characters.
    Download("long.htm", QByteArray(400, 'T'));
    packer->Pacing = false;
    packer->Tick();
    EXPECT_EQ(commentsOf(task->Destination).value("site.test/long.htm"), QString(255, 'T'));

    // Completion: status 5 with nothing left gives "Zipped!" and run control's completion.
    task->Status = tsDownloadComplete;
    packer->Tick();
    EXPECT_EQ(completions, QList<int>({tsZipped}));
    EXPECT_EQ(task->Status, tsZipped);
    EXPECT_FALSE(packer->Enabled());
}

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
    EXPECT_TRUE(completions.isEmpty()); // the next tick completes
    packer->Tick();
    EXPECT_EQ(completions, QList<int>({tsZipped}));
    EXPECT_TRUE(testsClean(task->Destination));
}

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

TEST_F(ZipPackerTest, OtherArchivesCannotBeSelectedWhilePackingAndTheTaskArchiveIsSelectedForIt) {
    const QString otherPath = app().GetDownloadsFolder() + "other.zip";
    craftZip(otherPath, {{"o.htm", "o"}});
    TZipNode* taskTop = packer->OpenTaskArchive(*task);
    TZipNode* otherTop = model->OpenZip(otherPath);
    ASSERT_EQ(model->Selected(), otherTop);
    QList<bool> refused;
    QObject::connect(model.get(), &ZipArchives::status, [&](const QString& text, int, int) {
        if (text.startsWith("Adding: "))
            refused.append(!model->Select(otherTop));
    });
    Download("a.htm");
    packer->Tick();
    EXPECT_EQ(refused, QList<bool>({true}));
    EXPECT_EQ(model->Selected(), taskTop);
    EXPECT_EQ(entries(), QStringList({"site.test/a.htm"}));
    EXPECT_EQ(commentsOf(otherPath).keys(), QStringList({"o.htm"}));

    // The user closes the task's archive: it is opened again for the next files.
    model->CloseZip();
    Download("b.htm");
    packer->Pacing = false;
    packer->Tick();
    EXPECT_EQ(entries(), QStringList({"site.test/a.htm", "site.test/b.htm"}));
    ASSERT_NE(packer->TaskArchive(), nullptr);
    EXPECT_TRUE(packer->TaskArchive()->Entries.contains("site.test/b.htm"));
}

TEST_F(ZipPackerTest, FilesTakenButNotPackedBeforeACrashArePackedAtTheNextRun) {
    packer->OpenTaskArchive(*task);
    packer->MinimumPauseMs = 3600 * 1000;
    Download("first.htm", "First");
    packer->Tick(); // the first operation starts at once
    Download("second.htm", "Second");
    Download("third.gif");
    packer->Tick(); // taken, waiting for the pause
    EXPECT_EQ(packer->Pending(), 2);
    EXPECT_EQ(task->Queue.ArchiveCount(), 0);
    EXPECT_TRUE(QFile::exists(packer->JournalPath(task->Destination)));

    // The program ends without packing them, leaving a half-written archive copy; a new one
    // opens the task's archive.
    const QString leftover = writeFile(task->Destination + ".Ab12Cd", "half written");
    const QString fresh = writeFile(task->Destination + ".Zz99Yy", "being written");
    const QString unrelated = task->Destination + ".backup";
    ASSERT_TRUE(QFile::copy(task->Destination, unrelated)); // a complete archive: someone's copy
    for (const QString& f : {leftover, unrelated}) {
        QFile file(f);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime);
    }
    packer.reset();
    model = std::make_unique<ZipArchives>(app());
    MakePacker();
    packer->OpenTaskArchive(*task);
    EXPECT_FALSE(QFile::exists(leftover));
    EXPECT_TRUE(QFile::exists(fresh));
    EXPECT_TRUE(QFile::exists(unrelated));
    EXPECT_EQ(packer->Pending(), 2);
    EXPECT_EQ(entries(), QStringList({"site.test/first.htm"}));
    task->Status = tsDownloadComplete;
    packer->Tick();
    EXPECT_EQ(entries(), QStringList({"site.test/first.htm", "site.test/second.htm", "site.test/third.gif"}));
    EXPECT_EQ(commentsOf(task->Destination).value("site.test/second.htm"), "Second");
    EXPECT_FALSE(QFile::exists(packer->JournalPath(task->Destination)));
    packer->Tick();
    EXPECT_EQ(completions, QList<int>({tsZipped}));
    EXPECT_TRUE(testsClean(task->Destination));
}

TEST_F(ZipPackerTest, AFileGoneBeforePackingIsSkippedWithANotice) {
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
    packer->Tick();
    EXPECT_EQ(completions, QList<int>({tsZipped}));
}

} // namespace

namespace {

TEST_F(ZipPackerTest, TheTimerWaitsForAUserOperationAndTheArchiveStaysOpenWhilePacked) {
    TZipNode* top = packer->OpenTaskArchive(*task);
    Download("old.htm");
    packer->Tick();
    ASSERT_EQ(entries(), QStringList({"site.test/old.htm"}));

    // A tick that comes while the user's delete runs does nothing.
    Download("new.htm");
    task->Status = tsDownloadComplete;
    int ticks = 0;
    auto during = QObject::connect(model.get(), &ZipArchives::status, [&](const QString& text, int, int) {
        if (text.startsWith("Deleting: ")) {
            packer->Tick();
            ++ticks;
        }
    });
    EXPECT_EQ(model->DeleteEntries({"site.test/old.htm"}), 0);
    QObject::disconnect(during);
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(packer->Operations(), 1);
    EXPECT_TRUE(messages.shown().isEmpty()) << messages.texts().join("|").toStdString();

    // Closing the archive, or opening another, from within the packing is refused.
    const QString otherPath = work("other.zip");
    craftZip(otherPath, {{"o.htm", "o"}});
    QList<TZipNode*> opened;
    QObject::connect(model.get(), &ZipArchives::status, [&](const QString& text, int, int) {
        if (text.startsWith("Adding: ")) {
            model->CloseZip();
            opened.append(model->OpenZip(otherPath));
        }
    });
    packer->Tick();
    EXPECT_EQ(entries(), QStringList({"site.test/new.htm"}));
    ASSERT_EQ(model->Archives().size(), 1u);
    EXPECT_EQ(model->Archives().front()->Root(), top);
    EXPECT_TRUE(top->Zip->Entries.contains("site.test/new.htm"));
    EXPECT_FALSE(top->Zip->Entries.contains("site.test/old.htm"));
    EXPECT_EQ(opened, QList<TZipNode*>({nullptr}));
    packer->Tick();
    EXPECT_EQ(completions, QList<int>({tsZipped}));
}

} // namespace
