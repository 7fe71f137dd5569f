/*
 * Exercises TXceedZip::AddFiles inside the ZipFixture scratch folder. Each test writes files below
 * src, sets FilesToProcess and options, adds into out/site.zip, then checks the stored entries,
 * the callbacks that fired, the result code and anything left beside the archive. The tests cover
 * folder recursion and name forms, repeated names, the three add modes, stored extensions and
 * comments, skipping, aborts, nested calls, progress and a process killed mid-add. AddFiles is
 * expected to empty FilesToProcess after every run, so each call sets the list again.
 */
#include "ZipFixture.h"

#include <QThread>
#include <QTimer>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class ZipAddTest : public ZipFixture {
protected:
    // The archive sits in out rather than src, so src holds only the files a test writes. Relative
    // names in FilesToProcess resolve against src.
    void SetUp() override {
        archive = path("out/site.zip");
        QDir().mkpath(path("out"));
        zip.ZipFileName = archive;
        zip.BaseDirectory = path("src");
    }
    QString archive;
};

TEST_F(ZipAddTest, AddsAWholeFolderInOneOperationWithRelativeNames) {
    writeFile("src/site/index.htm", "<html>home</html>");
    writeFile("src/site/img/logo.gif", QByteArray(3000, 'g'));
    writeFile("src/site/a/b/deep.txt", "deep");
    // The dot file is written only to show that a folder add leaves it out: it is missing from the
    // expected entries.
    writeFile("src/site/.hidden", "secret");
    QStringList adding;
    zip.OnAdding = [&](TXceedZip&, const TXcdFileStats& s) { adding.append(s.FileName); };
    zip.Recurse = true;
    zip.FilesToProcess = {"site"};

    EXPECT_EQ(zip.AddFiles(0), ZipResult::Success);

    EXPECT_TRUE(zip.FilesToProcess.isEmpty());
    const auto entries = entriesOf(archive);
    // entriesOf returns a QMap, so its keys come sorted. Names are relative to BaseDirectory: the
    // folder "site" is kept but "src" is not.
    EXPECT_EQ(entries.keys(), QStringList({"site/a/b/deep.txt", "site/img/logo.gif", "site/index.htm"}));
    EXPECT_EQ(entries.value("site/img/logo.gif"), QByteArray(3000, 'g'));
    adding.sort();
    // OnAdding must fire exactly once per new entry. The list is sorted first because the map's
    // keys are sorted.
    EXPECT_EQ(adding, entries.keys());
    EXPECT_TRUE(unzipTestsClean(archive));
    // Nothing of the work is left beside the archive.
    EXPECT_EQ(filesBelow(path("out")), QStringList({"site.zip"}));
}

TEST_F(ZipAddTest, NamesWithoutPathsAndRepeatedNames) {
    writeFile("src/one/page.htm", "first");
    writeFile("src/two/other.htm", "second");
    zip.UsePaths = false;
    // One relative and one absolute name. With UsePaths off, both reduce to their bare file names.
    zip.FilesToProcess = {"one/page.htm", path("src/two/other.htm")};
    ASSERT_EQ(zip.AddFiles(0), ZipResult::Success);
    EXPECT_EQ(entriesOf(archive).keys(), QStringList({"other.htm", "page.htm"}));

    // Two different files would become one entry: nothing is changed.
    writeFile("src/two/page.htm", "clash");
    // Byte snapshot used to prove that the refused add does not rewrite the archive.
    const QByteArray before = readFile(archive);
    zip.UsePaths = false;
    zip.FilesToProcess = {"one/page.htm", "two/page.htm"};
    // Both files would be stored as "page.htm". RepeatedNames is returned before anything is
    // written, and the list is still emptied.
    EXPECT_EQ(zip.AddFiles(0), ZipResult::RepeatedNames);
    EXPECT_EQ(readFile(archive), before);
    EXPECT_TRUE(zip.FilesToProcess.isEmpty());
}

TEST_F(ZipAddTest, AbsoluteNamesKeepTheirPathWithoutTheRoot) {
    const QString file = writeFile("src/abs.txt", "x");
    zip.FilesToProcess = {file};
    ASSERT_EQ(zip.AddFiles(0), ZipResult::Success);
    // Expected entry: the absolute path minus its leading slash, so a file at "/tmp/x/src/abs.txt"
    // is stored as "tmp/x/src/abs.txt".
    QString expected = file;
    expected.remove(0, 1);
    EXPECT_EQ(entriesOf(archive).keys(), QStringList({expected}));
}

// Modes: 0 adds and replaces, 1 freshens, 2 updates.
struct ModeCase {
    // The argument passed to AddFiles.
    int mode;
    QStringList updated; // entries replaced (OnUpdating)
    QStringList added;   // entries added (OnAdding)
    // Full archive content after the run, mapping entry name to bytes.
    QMap<QString, QByteArray> after;
};

// Lets gtest label a failing parameter by its mode instead of dumping the whole struct.
void PrintTo(const ModeCase& c, std::ostream* os) {
    *os << "mode " << c.mode;
}

class ZipAddModeTest : public ZipAddTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(ZipAddModeTest, ReplacesAndAddsAsTheModeSays) {
    const QDateTime old(QDate(2020, 1, 1), QTime(12, 0));
    const QDateTime recent(QDate(2024, 6, 1), QTime(12, 0));
    // The archive holds "older.txt" (older than its file) and "newer.txt" (newer than its file).
    writeFile("src/older.txt", "v1", old);
    writeFile("src/newer.txt", "v2", recent);
    zip.FilesToProcess = {"older.txt", "newer.txt"};
    // The first add stores both files with their dates. The rewrites below then make older.txt's
    // file newer than its entry and newer.txt's file older than its entry. fresh.txt exists only
    // on disk.
    ASSERT_EQ(zip.AddFiles(0), ZipResult::Success);
    writeFile("src/older.txt", "v1 changed", recent);
    writeFile("src/newer.txt", "v2 stale", old);
    writeFile("src/fresh.txt", "new file", recent);

    const ModeCase& c = GetParam();
    QStringList updated, added;
    zip.OnUpdating = [&](TXceedZip&, const TXcdFileStats& s) { updated.append(s.FileName); };
    zip.OnAdding = [&](TXceedZip&, const TXcdFileStats& s) { added.append(s.FileName); };
    // The wildcard matches all three .txt files, so every mode sees the same candidates.
    zip.FilesToProcess = {"*.txt"};
    EXPECT_EQ(zip.AddFiles(c.mode), ZipResult::Success);
    // Only the updated list can hold two names, so only it needs sorting before the comparison.
    updated.sort();
    EXPECT_EQ(updated, c.updated);
    EXPECT_EQ(added, c.added);
    EXPECT_EQ(entriesOf(archive), c.after);
    EXPECT_TRUE(unzipTestsClean(archive));
}

// Mode 0 replaces both entries whatever their dates and adds fresh.txt. Mode 1 replaces only the
// entry older than its file and adds nothing. Mode 2 replaces the same entry and adds fresh.txt.
// In modes 1 and 2, newer.txt keeps "v2".
INSTANTIATE_TEST_SUITE_P(
    Modes, ZipAddModeTest,
    ::testing::Values(
        ModeCase{0,
                 {"newer.txt", "older.txt"},
                 {"fresh.txt"},
                 {{"older.txt", "v1 changed"}, {"newer.txt", "v2 stale"}, {"fresh.txt", "new file"}}},
        ModeCase{1, {"older.txt"}, {}, {{"older.txt", "v1 changed"}, {"newer.txt", "v2"}}},
        ModeCase{2,
                 {"older.txt"},
                 {"fresh.txt"},
                 {{"older.txt", "v1 changed"}, {"newer.txt", "v2"}, {"fresh.txt", "new file"}}}));

TEST_F(ZipAddTest, StoredExtensionsAreNotCompressedAndCommentsAreKept) {
    const QByteArray text(20000, 'a');
    writeFile("src/page.htm", text);
    // The extension is in upper case, so matching of stored extensions is expected to ignore case.
    // Its content is the same 20000 bytes as page.htm.
    writeFile("src/inner.ZIP", text);
    zip.OnFileComment = [](TXceedZip&, TXcdFileComment& c) {
        // A 300-character comment for page.htm and an empty one for every other file.
        c.Comment = c.FileName == "page.htm" ? QString(300, QChar(0xe9)) : QString();
    };
    zip.FilesToProcess = {"page.htm", "inner.ZIP"};
    ASSERT_EQ(zip.AddFiles(0), ZipResult::Success);

    QMap<QString, TXcdFileStats> listed;
    zip.OnListing = [&](TXceedZip&, const TXcdFileStats& s) { listed.insert(s.FileName, s); };
    ASSERT_EQ(zip.ListFiles(), ZipResult::Success);
    // A stored entry keeps its full size: the packed size equals the 20000 bytes and the ratio is
    // 0.
    EXPECT_EQ(listed["inner.ZIP"].PackedSize, 20000);
    EXPECT_EQ(listed["inner.ZIP"].Ratio, 0);
    // 20000 repeated bytes deflate to under 1000 bytes, which gives a ratio of at least 95.
    EXPECT_LT(listed["page.htm"].PackedSize, 1000);
    EXPECT_GE(listed["page.htm"].Ratio, 95);
    // The 300-character comment comes back cut to 255 characters.
    EXPECT_EQ(listed["page.htm"].Comment, QString(255, QChar(0xe9)));
    EXPECT_TRUE(listed["inner.ZIP"].Comment.isEmpty());

    // Compression 0 stores everything; replacing an entry that has a comment gives it the new one.
    zip.Compression = 0;
    // A new handler gives every added file the comment "second title".
    zip.OnFileComment = [](TXceedZip&, TXcdFileComment& c) { c.Comment = "second title"; };
    zip.FilesToProcess = {"page.htm"};
    ASSERT_EQ(zip.AddFiles(0), ZipResult::Success);
    listed.clear();
    ASSERT_EQ(zip.ListFiles(), ZipResult::Success);
    // Replacing page.htm keeps inner.ZIP and does not create a second page.htm entry.
    EXPECT_EQ(listed.keys(), QStringList({"inner.ZIP", "page.htm"}));
    // With Compression 0, even the compressible page is stored: its packed size is the full 20000
    // bytes.
    EXPECT_EQ(listed["page.htm"].PackedSize, 20000);
    EXPECT_EQ(listed["page.htm"].Comment, "second title");
    EXPECT_EQ(entriesOf(archive).value("page.htm"), text);
    EXPECT_TRUE(unzipTestsClean(archive));
}

TEST_F(ZipAddTest, MissingFilesAreSkippedAndTheRestIsAdded) {
    writeFile("src/there.htm", "here");
    QStringList skipped;
    zip.OnSkippingFile = [&](TXceedZip&, const TXcdSkipping& s) {
        // Only the bare file name is compared, so the test does not depend on the path form the
        // event reports.
        skipped.append(QFileInfo(s.FileName).fileName());
    };
    zip.FilesToProcess = {"gone.htm", "there.htm"};
    // One file is missing and one exists: the result is SkippedFiles, yet the existing file is
    // still added.
    EXPECT_EQ(zip.AddFiles(0), ZipResult::SkippedFiles);
    EXPECT_EQ(skipped, QStringList({"gone.htm"}));
    EXPECT_EQ(entriesOf(archive).keys(), QStringList({"there.htm"}));

    // Nothing at all to add leaves no archive behind.
    const QString other = path("out/none.zip");
    zip.ZipFileName = other;
    zip.FilesToProcess = {"*.nothing"};
    // A pattern that matches nothing returns NothingToDo and creates no archive file.
    EXPECT_EQ(zip.AddFiles(0), ZipResult::NothingToDo);
    EXPECT_FALSE(QFile::exists(other));
}

TEST_F(ZipAddTest, WildcardsRecurseOnlyWhenAsked) {
    writeFile("src/a.htm", "a");
    writeFile("src/b.GIF", "b");
    writeFile("src/sub/c.HTM", "c");
    // Without Recurse, "*.htm" matches only files at the top of src, so only a.htm is added.
    zip.FilesToProcess = {"*.htm"};
    ASSERT_EQ(zip.AddFiles(0), ZipResult::Success);
    EXPECT_EQ(entriesOf(archive).keys(), QStringList({"a.htm"}));
    zip.Recurse = true;
    zip.FilesToProcess = {"*.htm"};
    ASSERT_EQ(zip.AddFiles(0), ZipResult::Success);
    // With Recurse, sub/c.HTM matches "*.htm" despite its case. b.GIF still does not match, and
    // a.htm is not stored twice.
    EXPECT_EQ(entriesOf(archive).keys(), QStringList({"a.htm", "sub/c.HTM"}));
}

TEST_F(ZipAddTest, OldFilesAreAddedWithTheFirstZipDateAndDatesHaveTwoSecondSteps) {
    writeFile("src/ancient.htm", "old", QDateTime(QDate(1975, 5, 5), QTime(10, 0)));
    writeFile("src/odd.htm", "odd", QDateTime(QDate(2021, 3, 4), QTime(5, 6, 7)));
    zip.FilesToProcess = {"ancient.htm", "odd.htm"};
    ASSERT_EQ(zip.AddFiles(0), ZipResult::Success);
    // A 1975 file date is raised to the earliest ZIP date, 1980-01-01 00:00. EntryStats indexes
    // entries in the order they were added.
    EXPECT_EQ(zip.EntryStats(0).DateTime, QDateTime(QDate(1980, 1, 1), QTime(0, 0)));
    // The seconds are kept in two-second steps, rounded down: 05:06:07 is stored as 05:06:06.
    EXPECT_EQ(zip.EntryStats(1).DateTime, QDateTime(QDate(2021, 3, 4), QTime(5, 6, 6)));
}

TEST_F(ZipAddTest, TheArchiveIsNeverPackedIntoItself) {
    writeFile("src/page.htm", "p");
    // The archive lives inside the folder being added.
    zip.ZipFileName = path("src/self.zip");
    zip.Recurse = true;
    zip.FilesToProcess = {path("src")};
    ASSERT_EQ(zip.AddFiles(0), ZipResult::Success);
    zip.FilesToProcess = {path("src")};
    // The second recursive add would find self.zip in src, yet the expected entries hold only
    // page.htm.
    ASSERT_EQ(zip.AddFiles(0), ZipResult::Success);
    // Absolute names keep their path without the root, so the prefix is src's path minus its first
    // character.
    QString prefix = path("src").mid(1) + "/";
    EXPECT_EQ(entriesOf(zip.ZipFileName).keys(), QStringList({prefix + "page.htm"}));
}

TEST_F(ZipAddTest, AbortLeavesTheArchiveAsItWas) {
    writeFile("src/first.htm", "1");
    zip.FilesToProcess = {"first.htm"};
    ASSERT_EQ(zip.AddFiles(0), ZipResult::Success);
    const QByteArray before = readFile(archive);

    for (int i = 0; i < 5; ++i)
        writeFile(QString("src/more/%1.htm").arg(i), QByteArray(50000, char('a' + i)));
    int seen = 0;
    // The abort flag is set from within the third OnAdding call.
    zip.OnAdding = [&](TXceedZip& sender, const TXcdFileStats&) {
        if (++seen == 3)
            sender.Abort = true;
    };
    zip.Recurse = true;
    zip.FilesToProcess = {"more"};
    // Aborted is returned and Abort is reset to false. No further OnAdding fires, the archive
    // bytes are unchanged, and no work file is left in out.
    EXPECT_EQ(zip.AddFiles(0), ZipResult::Aborted);
    EXPECT_FALSE(zip.Abort);
    EXPECT_TRUE(zip.FilesToProcess.isEmpty());
    EXPECT_EQ(seen, 3);
    EXPECT_EQ(readFile(archive), before);
    EXPECT_EQ(filesBelow(path("out")), QStringList({"site.zip"}));
}

// Pending events are handled while an operation runs, so a question answered meanwhile can stop it.
TEST_F(ZipAddTest, AnAbortArrivingThroughTheEventLoopStopsTheOperation) {
    // 40 files of 100000 bytes keep the operation running long enough for the queued timer to
    // fire.
    for (int i = 0; i < 40; ++i)
        writeFile(QString("src/many/%1.bin").arg(i), QByteArray(100000, char('a' + i % 26)));
    bool fired = false;
    // A zero-delay timer fires only when the event loop runs, so it can arrive only because
    // AddFiles handles pending events.
    QTimer::singleShot(0, [&] {
        fired = true;
        zip.Abort = true;
    });
    // Each added file is slowed by 5 ms so that the add is still running when the timer fires.
    zip.OnAdding = [](TXceedZip&, const TXcdFileStats&) { QThread::msleep(5); };
    zip.Recurse = true;
    zip.FilesToProcess = {"many"};
    EXPECT_EQ(zip.AddFiles(0), ZipResult::Aborted);
    EXPECT_TRUE(fired);
    // This add would have created the archive. Aborting it leaves no archive at all.
    EXPECT_FALSE(QFile::exists(archive));
}

// An event handler that starts another operation is refused without disturbing the running one.
TEST_F(ZipAddTest, AnOperationStartedFromAnEventIsRefused) {
    writeFile("src/one.htm", "1");
    writeFile("src/two.htm", "2");
    QList<int> nested;
    // Sets FilesToProcess and starts two more operations from inside the running one.
    zip.OnAdding = [&](TXceedZip& sender, const TXcdFileStats&) {
        sender.FilesToProcess = {"*.*"};
        nested.append(sender.ListFiles());
        nested.append(sender.DeleteFiles());
    };
    zip.FilesToProcess = {"one.htm", "two.htm"};
    EXPECT_EQ(zip.AddFiles(0), ZipResult::Success);
    // Two files give two OnAdding calls with two nested calls each, so there are four Busy
    // results.
    EXPECT_EQ(nested, QList<int>({ZipResult::Busy, ZipResult::Busy, ZipResult::Busy, ZipResult::Busy}));
    EXPECT_EQ(entriesOf(archive).keys(), QStringList({"one.htm", "two.htm"}));
    // The list set inside the handler does not survive: the outer run still ends with it empty.
    EXPECT_TRUE(zip.FilesToProcess.isEmpty());
    zip.FilesToProcess = {"*.*"};
    // Once the outer run is over, a new operation is accepted again.
    EXPECT_EQ(zip.ListFiles(), ZipResult::Success);
}

TEST_F(ZipAddTest, ProgressEndsAtTheFileSize) {
    writeFile("src/big.bin", QByteArray(600000, 'z'));
    QList<TXcdFileStats> progress;
    zip.OnStatus = [&](TXceedZip&, const TXcdFileStats& s) { progress.append(s); };
    zip.FilesToProcess = {"big.bin"};
    ASSERT_EQ(zip.AddFiles(0), ZipResult::Success);
    ASSERT_FALSE(progress.isEmpty());
    // The last status report reaches the whole 600000 bytes and 100 percent.
    EXPECT_EQ(progress.last().BytesDone, 600000);
    EXPECT_EQ(progress.last().Percent, 100);
    // BytesDone never goes backwards across the reports.
    for (int i = 1; i < progress.size(); ++i)
        EXPECT_GE(progress[i].BytesDone, progress[i - 1].BytesDone);
}

// A process killed in the middle of an add leaves the previous archive whole.
TEST_F(ZipAddTest, AKilledAddLeavesASoundArchive) {
    writeFile("src/keep.htm", "kept content");
    zip.FilesToProcess = {"keep.htm"};
    ASSERT_EQ(zip.AddFiles(0), ZipResult::Success);
    for (int i = 0; i < 20; ++i)
        writeFile(QString("src/batch/%1.bin").arg(i), QByteArray(200000, char('0' + i % 10)));

    // The child uses its own TXceedZip on the same archive. SIGKILL at its tenth file ends it with
    // no chance to clean up.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        TXceedZip dying;
        dying.ZipFileName = archive;
        dying.BaseDirectory = path("src");
        // The child does not handle events while it adds.
        dying.ProcessEvents = false;
        dying.Recurse = true;
        int files = 0;
        dying.OnAdding = [&](TXceedZip&, const TXcdFileStats&) {
            if (++files == 10)
                raise(SIGKILL);
        };
        dying.FilesToProcess = {"batch"};
        dying.AddFiles(0);
        _exit(3); // never reached when the kill happened
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The parent requires that the child died by the signal and did not reach _exit.
    ASSERT_TRUE(WIFSIGNALED(status));

    // The archive from before the kill must still test clean and hold only keep.htm.
    EXPECT_TRUE(unzipTestsClean(archive));
    EXPECT_EQ(entriesOf(archive), (QMap<QString, QByteArray>{{"keep.htm", "kept content"}}));
    EXPECT_EQ(zip.EntryCount(), 1);
    // The next add still works and tests clean.
    zip.Recurse = true;
    zip.FilesToProcess = {"batch"};
    EXPECT_EQ(zip.AddFiles(0), ZipResult::Success);
    // 1 kept entry plus 20 batch files gives 21.
    EXPECT_EQ(zip.EntryCount(), 21);
    EXPECT_TRUE(unzipTestsClean(archive));
}

} // namespace
