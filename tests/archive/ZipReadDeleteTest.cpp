/*
 * Checks reading, listing and deleting in archives through TXceedZip, against a four-file archive
 * that SetUp builds from a scratch folder before each test. Results are checked on the component's
 * callbacks and return codes and, independently, by reading the archive with libzip and testing it
 * with the command-line unzip. Each operation is expected to leave FilesToProcess empty when it
 * returns, so the tests set the names again before every call. One test edits the central
 * directory bytes of a libzip-made archive to store impossible dates.
 */
#include "ZipFixture.h"

namespace {

class ZipReadDeleteTest : public ZipFixture {
protected:
    // Only index.htm gets a set date, so EntryStats can check how a date reads back; the other
    // files keep the time they were written.
    void SetUp() override {
        archive = path("site.zip");
        writeFile("src/index.htm", QByteArray(5000, 'i'), QDateTime(QDate(2022, 7, 8), QTime(9, 10, 11)));
        writeFile("src/pics/a.gif", "gif");
        writeFile("src/pics/old/b.GIF", "gif2");
        writeFile("src/docs/readme.txt", "read me");
        zip.ZipFileName = archive;
        zip.BaseDirectory = path("src");
        zip.Recurse = true;
        zip.FilesToProcess = {"*"};
        ASSERT_EQ(zip.AddFiles(0), ZipResult::Success);
        // Recurse is turned off after the first add, so later adds such as again.htm take only the
        // names given.
        zip.Recurse = false;
    }
    // Collects the names OnListing reports for one ListFiles call with the given patterns, and
    // checks that the call leaves FilesToProcess empty.
    QStringList listed(const QStringList& names) {
        QStringList out;
        zip.OnListing = [&](TXceedZip&, const TXcdFileStats& s) { out.append(s.FileName); };
        zip.FilesToProcess = names;
        zip.ListFiles();
        EXPECT_TRUE(zip.FilesToProcess.isEmpty());
        return out;
    }
    QString archive;
};

TEST_F(ZipReadDeleteTest, ListsEntriesMatchingNamesInArchiveOrder) {
    const QStringList all = {"docs/readme.txt", "index.htm", "pics/a.gif", "pics/old/b.GIF"};
    // Results follow archive order, not pattern order: INDEX.HTM is asked first yet comes second.
    // Matching ignores case, a backslash acts as the folder separator, "*.gif" reaches into
    // subfolders, and an empty pattern list lists everything.
    EXPECT_EQ(listed({"*.*"}), all);
    EXPECT_EQ(listed({}), all);
    EXPECT_EQ(listed({"pics\\*.*"}), QStringList({"pics/a.gif", "pics/old/b.GIF"}));
    EXPECT_EQ(listed({"*.gif"}), QStringList({"pics/a.gif", "pics/old/b.GIF"}));
    EXPECT_EQ(listed({"INDEX.HTM", "docs/readme.txt"}), QStringList({"docs/readme.txt", "index.htm"}));
    EXPECT_EQ(listed({"nothing.here"}), QStringList());
}

TEST_F(ZipReadDeleteTest, EntryCountAndStatistics) {
    EXPECT_EQ(zip.EntryCount(), 4);
    const TXcdFileStats s = zip.EntryStats(1);
    EXPECT_EQ(s.FileName, "index.htm");
    EXPECT_EQ(s.Size, 5000);
    EXPECT_GT(s.PackedSize, 0);
    // Ratio is the saved share rounded to whole percents: a PackedSize of 60 gives 100 - (6000 +
    // 2500) / 5000 = 100 - 1 = 99.
    EXPECT_EQ(s.Ratio, int(100 - (s.PackedSize * 100 + 2500) / 5000));
    // Zip times keep only even seconds, so the 9:10:11 written in SetUp reads back as 9:10:10.
    EXPECT_EQ(s.DateTime, QDateTime(QDate(2022, 7, 8), QTime(9, 10, 10)));
    EXPECT_NE(s.Checksum, quint32(0));
    EXPECT_FALSE(s.Encrypted);
    // Indexes outside 0 to EntryCount() - 1 give empty statistics rather than failing.
    EXPECT_EQ(zip.EntryStats(-1).FileName, QString());
    EXPECT_EQ(zip.EntryStats(4).FileName, QString());
}

// A stored date that is not a real day reads as 1 January 1980.
TEST_F(ZipReadDeleteTest, ImpossibleStoredDatesReadAsTheFirstZipDate) {
    const QString crafted = path("dates.zip");
    craftZip(crafted, {{"good.txt", "g"}, {"month13.txt", "m"}, {"feb30.txt", "f"}, {"hour25.txt", "h"}});
    // Sets the date and time fields of an entry's central directory header.
    QByteArray data = readFile(crafted);
    // Each match of the central directory signature is tested for the name at offset 46, where a
    // central header's file name starts; the time goes at offsets 12-13 and the date at 14-15, low
    // byte first. FAIL() here leaves only the lambda, so the test goes on and reports the name it
    // could not find.
    auto setStamp = [&](const QByteArray& name, quint16 date, quint16 time) {
        int at = -1;
        while ((at = data.indexOf("PK\x01\x02", at + 1)) >= 0) {
            if (data.mid(at + 46, name.size()) != name)
                continue;
            data[at + 12] = char(time & 0xff);
            data[at + 13] = char(time >> 8);
            data[at + 14] = char(date & 0xff);
            data[at + 15] = char(date >> 8);
            return;
        }
        FAIL() << name.constData();
    };
    // MS-DOS date layout: years since 1980 from bit 9, month from bit 5, day in the low five bits;
    // 2023-02-28 packs as 43 << 9 | 2 << 5 | 28.
    auto dosDate = [](int year, int month, int day) {
        return quint16((year - 1980) << 9 | month << 5 | day);
    };
    // The time packs the hour from bit 11, the minute from bit 5 and the seconds halved in the low
    // bits, so the 15 here reads back as 13:14:30 below.
    setStamp("good.txt", dosDate(2023, 2, 28), quint16(13 << 11 | 14 << 5 | 15));
    // Month 13, 30 February and hour 25 each break a single field while the rest stay valid, so
    // that field alone decides.
    setStamp("month13.txt", dosDate(2023, 13, 1), 0);
    setStamp("feb30.txt", dosDate(2023, 2, 30), 0);
    setStamp("hour25.txt", dosDate(2023, 1, 1), quint16(25 << 11));
    QFile out(crafted);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(data);
    out.close();

    zip.ZipFileName = crafted;
    const QDateTime first(QDate(1980, 1, 1), QTime(0, 0));
    // good.txt was added first, so it is entry 0.
    EXPECT_EQ(zip.EntryStats(0).DateTime, QDateTime(QDate(2023, 2, 28), QTime(13, 14, 30)));
    QMap<QString, QDateTime> listedDates;
    zip.OnListing = [&](TXceedZip&, const TXcdFileStats& s) { listedDates.insert(s.FileName, s.DateTime); };
    zip.FilesToProcess = {"*.*"};
    ASSERT_EQ(zip.ListFiles(), ZipResult::Success);
    EXPECT_EQ(listedDates.value("month13.txt"), first);
    EXPECT_EQ(listedDates.value("feb30.txt"), first);
    EXPECT_EQ(listedDates.value("hour25.txt"), first);
}

TEST_F(ZipReadDeleteTest, DeletesByWildcardAndKeepsTheRest) {
    QStringList deleting;
    zip.OnDeleting = [&](TXceedZip&, const QString& name) { deleting.append(name); };
    zip.FilesToProcess = {"pics/*.*"};
    EXPECT_EQ(zip.DeleteFiles(), ZipResult::Success);
    EXPECT_TRUE(zip.FilesToProcess.isEmpty());
    // OnDeleting reports each removed name in archive order, including the one in the subfolder
    // pics/old.
    EXPECT_EQ(deleting, QStringList({"pics/a.gif", "pics/old/b.GIF"}));
    EXPECT_EQ(entriesOf(archive).keys(), QStringList({"docs/readme.txt", "index.htm"}));
    // unzip -t confirms that a separate reader finds the rewritten archive sound.
    EXPECT_TRUE(unzipTestsClean(archive));

    zip.FilesToProcess = {"no/such/*.*"};
    // A pattern matching nothing gives NothingToDo, not an error.
    EXPECT_EQ(zip.DeleteFiles(), ZipResult::NothingToDo);
    // No names deletes nothing.
    zip.FilesToProcess.clear();
    EXPECT_EQ(zip.DeleteFiles(), ZipResult::NothingToDo);
    // Neither NothingToDo call removed anything: both remaining entries are still there.
    EXPECT_EQ(zip.EntryCount(), 2);
}

TEST_F(ZipReadDeleteTest, DeletingEveryEntryLeavesAnEmptyArchive) {
    zip.FilesToProcess = {"*.*"};
    EXPECT_EQ(zip.DeleteFiles(), ZipResult::Success);
    // The archive file stays on disk with no entries rather than being removed.
    ASSERT_TRUE(QFile::exists(archive));
    EXPECT_EQ(zip.EntryCount(), 0);
    zip.FilesToProcess = {"*.*"};
    // An empty archive makes listing and extracting return EmptyArchive; the names are set again
    // before each call because each call empties them.
    EXPECT_EQ(zip.ListFiles(), ZipResult::EmptyArchive);
    zip.FilesToProcess = {"*.*"};
    EXPECT_EQ(zip.ExtractFiles(0), ZipResult::EmptyArchive);
    // The empty archive is a real one: files can be added to it again.
    writeFile("src/again.htm", "again");
    zip.FilesToProcess = {"again.htm"};
    EXPECT_EQ(zip.AddFiles(0), ZipResult::Success);
    EXPECT_EQ(entriesOf(archive).keys(), QStringList({"again.htm"}));
}

// Every operation on an archive that is missing or not an archive fails with its message, and
// FilesToProcess is empty afterwards.
TEST_F(ZipReadDeleteTest, MissingAndCorruptArchives) {
    // Starts with a local header signature so it passes a first glance, followed by bytes no
    // reader can parse.
    const QString corrupt =
        writeFile("corrupt.zip", QByteArray("PK\x03\x04 this is not a zip at all") + QByteArray(200, 'x'));
    struct Op {
        const char* name;
        std::function<int()> run;
    };
    const QList<Op> ops = {
        {"list", [&] { return zip.ListFiles(); }},
        {"delete", [&] { return zip.DeleteFiles(); }},
        {"extract", [&] { return zip.ExtractFiles(0); }},
    };
    for (const Op& op : ops) {
        // Each operation runs against a missing archive and then the corrupt one, with a fresh
        // name list each time.
        zip.ZipFileName = path("missing.zip");
        zip.FilesToProcess = {"*.*"};
        EXPECT_EQ(op.run(), ZipResult::MissingArchive) << op.name;
        EXPECT_TRUE(zip.FilesToProcess.isEmpty()) << op.name;
        // Trying to read a missing archive must not create it.
        EXPECT_FALSE(QFile::exists(path("missing.zip"))) << op.name;

        zip.ZipFileName = corrupt;
        zip.FilesToProcess = {"*.*"};
        // The corrupt case is checked by the message its code reports rather than by a fixed code,
        // so any code meaning corruption passes as long as it reports as an error (2) with the
        // corrupt-archive text.
        const int result = op.run();
        CapturingSink sink;
        EXPECT_EQ(ReportZipResult(sink, result, "extracting"), 2) << op.name;
        ASSERT_EQ(sink.shown.size(), 1) << op.name;
        EXPECT_EQ(sink.shown[0].text, "The archive file is corrupted. Try using the Fix option on it.")
            << op.name;
        EXPECT_TRUE(zip.FilesToProcess.isEmpty()) << op.name;
    }
    // Adding to something that is not an archive does not overwrite it.
    const QByteArray before = readFile(corrupt);
    zip.FilesToProcess = {"index.htm"};
    // ZipFileName is still the corrupt file from the last loop pass; adding returns CorruptArchive
    // without writing into it.
    EXPECT_EQ(zip.AddFiles(0), ZipResult::CorruptArchive);
    EXPECT_EQ(readFile(corrupt), before);
    EXPECT_TRUE(zip.FilesToProcess.isEmpty());
    // EntryCount is 0 for a corrupt archive and for a missing one alike.
    EXPECT_EQ(zip.EntryCount(), 0);
    zip.ZipFileName = path("missing.zip");
    EXPECT_EQ(zip.EntryCount(), 0);
}

} // namespace
