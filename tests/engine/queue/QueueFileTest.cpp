/*
 * Tests for the queue file, where each queued item is written as an address line followed by a
 * data line of eleven fields. Every field is followed by the 0xB6 separator, and both lines end
 * with CR LF. The tests build such files by hand with the fixture's DataLine and WriteQueueFile,
 * or fill the queue with Add. They check that OpenQueue reads the files and that SaveQueue writes
 * the same bytes back. They also check that bad files are reported and kept, and that saves
 * replace the file at once, follow the periodic count and follow a renamed task. The last test
 * calls the QueueFile field helpers directly, with no queue.
 */
#include "engine/queue/QueueFixture.h"

#include "engine/queue/QueueFile.h"
#include "platform/SafeFile.h"

#include <QFileInfo>

using QueueFileTest = QueueFixture;

// Each item gives an address line and then a data line, so the three data lines fall at positions
// 1, 3 and 5 of the split file.
TEST_F(QueueFileTest, ThreeItemsWriteSixLinesWhoseDataLinesEndWithElevenSeparators) {
    Add("http://site.test/index.html");
    Add("http://site.test/logo.gif", "Images");
    Add("http://site.test/about.html");
    // SaveQueue writes the items held in memory; when it fails, LastError holds the reason, which
    // the assertion prints.
    ASSERT_TRUE(queue().SaveQueue()) << queue().LastError().toStdString();

    const QByteArray bytes = ReadFile(queuePath());
    ASSERT_TRUE(bytes.endsWith("\r\n"));
    // Splitting on LF leaves each line with its CR and one empty piece after the final line end;
    // that piece is taken off and must be empty.
    QList<QByteArray> lines = bytes.split('\n');
    ASSERT_EQ(lines.takeLast(), "");
    ASSERT_EQ(lines.size(), 6);
    for (const QByteArray& line : lines)
        EXPECT_TRUE(line.endsWith('\r'));
    EXPECT_EQ(lines[0], "http://site.test/index.html\r");
    EXPECT_EQ(lines[2], "http://site.test/logo.gif\r");
    for (int i : {1, 3, 5}) {
        const QByteArray data = lines[i].chopped(1);
        // Each field is followed by a separator, the last one included, so eleven fields give
        // eleven separators and the data line ends with one.
        EXPECT_TRUE(data.endsWith('\xB6')) << i;
        EXPECT_EQ(data.count('\xB6'), 11) << i;
    }
    // This is the logo item's data line: state 0, the Images group, level 0, the fixture's
    // referrer, mark 1 and size 0, with every other text empty.
    EXPECT_EQ(lines[3].chopped(1),
              DataLine({"0", "", "Images", "", "0", "http://site.test/index.html", "", "1", "", "0", ""}));
    // A successful save clears the dirty flag.
    EXPECT_FALSE(queue().Dirty());
}

TEST_F(QueueFileTest, OpeningAndSavingAFileGivesItBackByteForByte) {
    QByteArray bytes;
    // 8-bit text, every state the run leaves, an empty mark, a frame, odd but legal fields.
    bytes += "http://site.test/caf\xe9/index.html\r\n";
    bytes += DataLine({"10", "200 OK", "HTML", "", "0", "", "Sat, 12 Dec 2026 10:00:00 GMT", "1",
                       "Caf\xe9 \x93menu\x94", "5120", ""}) +
             "\r\n";
    bytes += "http://site.test/frame.html\r\n";
    bytes += DataLine({"5", "200 OK", "HTML", "", "1", "http://site.test/caf\xe9/index.html", "", "", "",
                       "77", "Y"}) +
             "\r\n";
    bytes += "http://site.test/missing.gif\r\n";
    bytes += DataLine({"3", "404 Not Found", "Images", "", "1", "http://site.test/", "", "1", "", "0", ""}) +
             "\r\n";
    bytes += "http://site.test/later.zip\r\n";
    // An empty file type and an empty size field must stay empty rather than be rewritten with
    // defaults.
    bytes +=
        DataLine({"0", "", "", "", "2", "http://site.test/frame.html", "", "0", "a zip", "", ""}) + "\r\n";
    bytes += "http://site.test/big.zip\r\n";
    // The size is larger than 32 bits, and it must come back exactly as written.
    bytes += DataLine({"6", "304 Not Modified", "Archives", "", "3", "", "", "3", "", "123456789012", ""}) +
             "\r\n";
    WriteQueueFile(bytes);

    ASSERT_TRUE(queue().OpenQueue());
    ASSERT_EQ(queue().Count(), 5);
    EXPECT_FALSE(queue().Dirty());
    // Removing the file first proves that the saved bytes come from the queue in memory and not
    // from the old file left in place.
    ASSERT_TRUE(QFile::remove(queuePath()));
    ASSERT_TRUE(queue().SaveQueue());
    // The whole file must match: 8-bit bytes, empty fields, states, levels and the frame flag.
    EXPECT_EQ(ReadFile(queuePath()), bytes);
}

TEST_F(QueueFileTest, AMissingFileLeavesTheQueueEmpty) {
    // With no queue file, the open succeeds on an empty queue and shows no message.
    EXPECT_TRUE(queue().OpenQueue());
    EXPECT_EQ(queue().Count(), 0);
    EXPECT_TRUE(messages.shown().isEmpty());
}

// A malformed file is reported with its path and line, is never changed, and the empty queue
// left behind is not saved over it.
TEST_F(QueueFileTest, AMalformedFileIsReportedWithItsLineAndKeptUntouched) {
    // One well-formed item of two lines. Cases put it before the bad part, so the reported line
    // number has to count past it.
    const QByteArray good =
        "http://site.test/\r\n" + DataLine({"0", "", "HTML", "", "0", "", "", "1", "", "0", ""}) + "\r\n";
    struct Case {
        const char* name;
        QByteArray bytes;
        int line;
        const char* says;
    };
    const Case cases[] = {
        {"odd line count", good + "http://site.test/a.html\r\n", 3, "no data line"},
        {"state not a number",
         good + "http://site.test/a.html\r\n" +
             DataLine({"Saved", "", "HTML", "", "0", "", "", "1", "", "0", ""}) + "\r\n",
         4, "'Saved' is not a valid integer value"},
        {"level not a number",
         "http://site.test/a.html\r\n" + DataLine({"0", "", "HTML", "", "one", "", "", "1", "", "0", ""}) +
             "\r\n",
         2, "'one' is not a valid integer value"},
        {"empty state",
         "http://site.test/a.html\r\n" + DataLine({"", "", "HTML", "", "0", "", "", "1", "", "0", ""}) +
             "\r\n",
         2, "'' is not a valid integer value"},
        {"mark not a number",
         good + good + "http://site.test/a.html\r\n" +
             DataLine({"0", "", "HTML", "", "0", "", "", "x", "", "0", ""}) + "\r\n",
         6, "'x' is not a valid integer value"},
        {"size not a number",
         "http://site.test/a.gif\r\n" + DataLine({"0", "", "Images", "", "0", "", "", "1", "", "12kB", ""}) +
             "\r\n",
         2, "'12kB' is not a valid integer value"},
        {"last line cut off",
         good + "http://site.test/a.html\r\n" +
             "5\xB6"
             "200 OK\xB6HTML\xB6\xB6"
             "1\xB6",
         4, "cut off"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The queue is emptied between cases, so each open starts from nothing.
        task->ClearQueue();
        messages.clear();
        WriteQueueFile(c.bytes);

        // Each case must fail with exactly one error message, naming the file path, the line and
        // the reason.
        EXPECT_FALSE(queue().OpenQueue());
        ASSERT_EQ(messages.shown().size(), 1);
        const QString text = messages.shown()[0].text;
        EXPECT_EQ(messages.shown()[0].kind, MessageKind::Error);
        EXPECT_TRUE(text.contains(queuePath())) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("line %1").arg(c.line))) << text.toStdString();
        EXPECT_TRUE(text.contains(c.says)) << text.toStdString();
        // A failed open leaves no items behind, so no page is offered for download.
        EXPECT_EQ(queue().Count(), 0);
        EXPECT_EQ(queue().NextPage(), nullptr);

        // After a failed open the queue refuses to save, both directly and through the periodic
        // save, so the empty queue never overwrites the file it could not read.
        EXPECT_FALSE(queue().SaveQueue());
        // QueueSaveInterval plus one cycles reach the count at which the periodic save would
        // otherwise write.
        for (int cycle = 0; cycle <= app().QueueSaveInterval; ++cycle)
            queue().SaveQueueIfDue();
        EXPECT_EQ(ReadFile(queuePath()), c.bytes);
    }
}

TEST_F(QueueFileTest, ACompleteLastLineWithoutItsLineEndIsRead) {
    // The data line has all eleven separators but no CR LF after it. Only a missing field makes a
    // line count as cut off, not a missing line end.
    WriteQueueFile("http://site.test/\r\n" +
                   DataLine({"5", "200 OK", "HTML", "", "0", "", "", "1", "", "9", ""}));
    ASSERT_TRUE(queue().OpenQueue());
    ASSERT_EQ(queue().Count(), 1);
    // An HTML item read with state 5 is the one PageAwaitingParse returns.
    EXPECT_EQ(queue().PageAwaitingParse(), queue().Item(0));
}

TEST_F(QueueFileTest, LineBreaksAreCleanedAndSeparatorsEscaped) {
    auto item = std::make_unique<TTKQItem>();
    item->URL = "http://site.test/a\r\nb.html";
    item->FileType = "HTML";
    item->Mark = qmDownload;
    // The result has spaces around it, a line break inside it and a separator byte.
    item->Result = "  200\r\n OK\xB6  ";
    item->Title = "Two\r\nlines \xB6 and a pilcrow";
    item->Referrer = "http://site.test/\n";
    TTKQItem* added = queue().AddItem(std::move(item));
    ASSERT_NE(added, nullptr);
    ASSERT_TRUE(queue().SaveQueue());

    QList<QByteArray> lines = ReadFile(queuePath()).split('\n');
    ASSERT_EQ(lines.takeLast(), "");
    ASSERT_EQ(lines.size(), 2);
    // The CR LF inside the address is dropped, which joins its two parts.
    EXPECT_EQ(lines[0], "http://site.test/ab.html\r");
    using namespace QueueFile;
    const QByteArray data = lines[1].chopped(1);
    EXPECT_EQ(data.count('\xB6'), 11);
    // Field gives the stored bytes as they are. The spaces are trimmed, the line break is removed
    // and the separator is stored as DEL followed by 's'.
    EXPECT_EQ(Field(data, colResult), "200 OK\x7Fs");
    // Text undoes the escape, so the separator comes back as a single 0xB6.
    EXPECT_EQ(Text(data, colResult), "200 OK\xB6");
    // The title loses its line break but keeps its separator byte through the escape.
    EXPECT_EQ(Text(data, colTitle), "Twolines \xB6 and a pilcrow");
    // The trailing LF of the referrer is removed.
    EXPECT_EQ(Field(data, colReferrer), "http://site.test/");
}

TEST_F(QueueFileTest, TextsHoldingTheSeparatorByteReadBackIntact) {
    // 0xB6 is the second byte of many UTF-8 characters; the escape byte must survive as well.
    struct Case {
        const char* name;
        QByteArray text;
    };
    // The cases cover 0xB6 inside UTF-8 characters, a text made only of separators, a lone
    // separator byte, and texts holding DEL itself, both alone and before letters.
    const QList<Case> cases = {
        {"o with diaeresis and zhe", "Sch\xC3\xB6n \xD0\xB6\xD0\xB0\xD1\x80"},
        {"only separators", "\xB6\xB6"},
        {"a Windows-1252 pilcrow", "\xB6 3"},
        {"the escape byte and its codes", "a\x7Fs\x7F\x7F b\x7F"},
    };
    QList<TTKQItem*> items;
    for (const Case& c : cases) {
        auto item = std::make_unique<TTKQItem>();
        // Each case gets its own address, built from its name, so no two items fall together as
        // one address.
        item->URL = "http://site.test/" + QByteArray(c.name).replace(' ', '-') + ".html";
        item->FileType = "HTML";
        item->Mark = qmDownload;
        item->Title = c.text;
        item->Result = c.text;
        item->LastModified = c.text;
        item->Referrer = "http://site.test/" + c.text;
        items.append(queue().AddItem(std::move(item)));
        ASSERT_NE(items.back(), nullptr);
    }
    // A referrer that is a queued address is written from that address.
    const QByteArray page = "http://site.test/Sch\xC3\xB6n.html";
    // This page address itself holds 0xB6, inside a UTF-8 character.
    Add(page);
    auto image = std::make_unique<TTKQItem>();
    image->URL = "http://site.test/i.gif";
    image->FileType = "Images";
    image->Referrer = page;
    ASSERT_NE(queue().AddItem(std::move(image)), nullptr);
    ASSERT_TRUE(queue().SaveQueue());
    QList<QByteArray> lines = ReadFile(queuePath()).split('\n');
    ASSERT_EQ(lines.takeLast(), "");
    // Four cases, the page and the image make six items, which is twelve lines.
    ASSERT_EQ(lines.size(), 2 * cases.size() + 4);
    // Escaping keeps exactly eleven separators on every data line, whatever the texts held.
    for (int i = 1; i < lines.size(); i += 2)
        EXPECT_EQ(lines[i].count('\xB6'), 11) << i;

    // Read back from the file.
    queue().ClearQueue();
    // Clearing and then opening makes every text come from the file rather than from memory.
    ASSERT_TRUE(queue().OpenQueue());
    ASSERT_EQ(queue().Count(), cases.size() + 2);
    // The image is the last item, after the cases and the page.
    TTKQItem* read = queue().Item(int(cases.size()) + 1);
    queue().LoadDetails(read);
    EXPECT_EQ(read->Referrer, page);
    // ReleaseDetails drops the loaded texts again, leaving the item as the open left it.
    TaskQueue::ReleaseDetails(read);
    for (int k = 0; k < cases.size(); ++k) {
        SCOPED_TRACE(cases[k].name);
        TTKQItem* item = queue().Item(k);
        queue().LoadDetails(item);
        EXPECT_EQ(item->Title, cases[k].text);
        EXPECT_EQ(item->Result, cases[k].text);
        EXPECT_EQ(item->LastModified, cases[k].text);
        EXPECT_EQ(item->Referrer, "http://site.test/" + cases[k].text);
        TaskQueue::ReleaseDetails(item);
    }
}

TEST_F(QueueFileTest, FilesWrittenBeforeTextsWereEscapedReadAsBefore) {
    // Such files hold no 0xB6 inside a field; a DEL not followed by a code stays as it is.
    WriteQueueFile("http://site.test/\r\n" +
                   DataLine({"10", "200 OK", "HTML", "", "0", "", "", "1", "Caf\xE9 \x7F- \x7F", "9", ""}) +
                   "\r\n");
    // The open succeeds, and LoadDetails gives the texts with the field bytes unchanged.
    ASSERT_TRUE(queue().OpenQueue());
    TTKQItem* item = queue().Item(0);
    queue().LoadDetails(item);
    EXPECT_EQ(item->Title, "Caf\xE9 \x7F- \x7F");
    EXPECT_EQ(item->Result, "200 OK");
}

TEST_F(QueueFileTest, EveryReferrerReadsBackInFullWhetherOrNotItNamesAQueuedAddress) {
    using namespace QueueFile;
    Add("http://site.test/index.html");
    struct Case {
        const char* name;
        QByteArray referrer;
    };
    const QList<Case> cases = {
        {"a queued address", "http://site.test/index.html"},
        {"a queued address in other letter case", "http://SITE.test/index.html"},
        {"an address not queued", "http://elsewhere.test/links.html"},
        {"none", ""},
    };
    QList<TTKQItem*> items;
    for (const Case& c : cases) {
        auto item = std::make_unique<TTKQItem>();
        item->URL = "http://site.test/" + QByteArray(c.name).replace(' ', '-') + ".gif";
        item->FileType = "Images";
        item->Mark = qmDownload;
        item->Referrer = c.referrer;
        items.append(queue().AddItem(std::move(item)));
        ASSERT_NE(items.back(), nullptr);
    }
    // One referrer changed in memory afterwards is stored as given.
    TTKQItem* changed = items[0];
    queue().LoadDetails(changed);
    changed->Referrer = "http://site.test/other.html";
    // WriteBack with true stores the changed referrer in the item's data line, replacing the one
    // stored when the item was added.
    queue().WriteBack(changed, true);
    ASSERT_TRUE(queue().SaveQueue());

    QList<QByteArray> lines = ReadFile(queuePath()).split('\n');
    for (int k = 0; k < cases.size(); ++k) {
        SCOPED_TRACE(cases[k].name);
        const QByteArray expected = k == 0 ? QByteArray("http://site.test/other.html") : cases[k].referrer;
        const int n = items[k]->Number();
        // The in-memory data line, the saved file and the loaded details must all give the same
        // referrer.
        EXPECT_EQ(Field(queue().DataLine(n), colReferrer), expected);
        EXPECT_EQ(Field(lines.value(2 * n + 1).chopped(1), colReferrer), expected);
        queue().LoadDetails(items[k]);
        EXPECT_EQ(items[k]->Referrer, expected);
        TaskQueue::ReleaseDetails(items[k]);
    }
}

TEST_F(QueueFileTest, SavingReplacesTheFileWholeOrNotAtAll) {
    Add("http://site.test/index.html");
    ASSERT_TRUE(queue().SaveQueue());
    const QByteArray before = ReadFile(queuePath());
    Add("http://site.test/next.html");

    // At the moment the new queue is complete but not yet in place, the old file is whole.
    QByteArray seen;
    // The hook runs after the new content is complete and before it replaces the file, so reading
    // the path there shows what the path holds at that moment.
    SetBeforeCommitHookForTesting([&](const QString& path) {
        if (path == queuePath())
            seen = ReadFile(path);
    });
    const bool saved = queue().SaveQueue();
    // The hook is removed before any assertion can end the test early, so it cannot reach later
    // tests.
    SetBeforeCommitHookForTesting(nullptr);
    ASSERT_TRUE(saved);
    // The old one-item file was still whole when the hook ran.
    EXPECT_EQ(seen, before);
    // Four line ends mean two items of two lines each.
    EXPECT_EQ(ReadFile(queuePath()).count("\r\n"), 4);
}

TEST_F(QueueFileTest, ASavingFailureIsReportedAndTheQueueStaysDirty) {
    Add("http://site.test/index.html");
    // A folder where the file should be: it cannot be replaced.
    QDir().mkpath(queuePath());
    EXPECT_FALSE(queue().SaveQueue());
    // A failed save keeps the queue marked unsaved, and LastError names the path that could not be
    // replaced.
    EXPECT_TRUE(queue().Dirty());
    EXPECT_TRUE(queue().LastError().contains(queuePath()));
}

TEST_F(QueueFileTest, ThePeriodicSaveWritesEveryEleventhCycle) {
    Add("http://site.test/index.html");
    // Cycles 1 to 10 only count: SaveQueueIfDue succeeds without writing, and SaveCounter equals
    // the cycle number.
    for (int cycle = 1; cycle <= 10; ++cycle) {
        ASSERT_TRUE(queue().SaveQueueIfDue());
        EXPECT_EQ(queue().SaveCounter(), cycle);
        EXPECT_FALSE(QFile::exists(queuePath())) << cycle;
    }
    // The eleventh call writes the file and sets the counter back to 0.
    ASSERT_TRUE(queue().SaveQueueIfDue());
    EXPECT_TRUE(QFile::exists(queuePath()));
    EXPECT_EQ(queue().SaveCounter(), 0);
    EXPECT_FALSE(queue().Dirty());
}

TEST_F(QueueFileTest, TheQueueFileFollowsTheTaskThroughARename) {
    // Saving the task fixes the queue file name, which is the task's path with .dwn in place of
    // .tkt.
    ASSERT_TRUE(task->Save());
    EXPECT_EQ(queue().GetQueueFileName(), queuePath());
    Add("http://site.test/index.html");
    ASSERT_TRUE(queue().SaveQueue());

    // Rename moves the queue file to the new name, and the queue writes there from then on.
    ASSERT_TRUE(task->Rename("Renamed"));
    const QString renamed = app().TasksFolder + "General/Renamed.dwn";
    EXPECT_FALSE(QFile::exists(queuePath()));
    EXPECT_TRUE(QFile::exists(renamed));
    EXPECT_EQ(queue().GetQueueFileName(), renamed);
    Add("http://site.test/more.html");
    ASSERT_TRUE(queue().SaveQueue());
    EXPECT_FALSE(QFile::exists(queuePath()));
    // Four line ends mean the renamed file holds both items: the one saved before the rename and
    // the one added after it.
    EXPECT_EQ(ReadFile(renamed).count("\r\n"), 4);
}

TEST(QueueFileFormat, FieldsAreTheTextsBetweenSeparators) {
    using namespace QueueFile;
    // The line has five fields: state 5, the result, the HTML type, an empty unused field and
    // level 2.
    const QByteArray line = "5\xB6"
                            "200 OK\xB6HTML\xB6\xB6"
                            "2\xB6";
    EXPECT_EQ(Field(line, colState), "5");
    EXPECT_EQ(Field(line, colResult), "200 OK");
    EXPECT_EQ(Field(line, colUnused), "");
    EXPECT_EQ(Field(line, colLevel), "2");
    EXPECT_EQ(Field(line, colMark), ""); // missing fields are empty
    EXPECT_EQ(Field(line, colIsFrame), "");
    // WithField replaces one field and keeps every other field and its separator.
    EXPECT_EQ(WithField(line, colResult, ""), "5\xB6\xB6HTML\xB6\xB6"
                                              "2\xB6");
    // Writing past the end pads with empty fields. Level is the fifth field, so three empty fields
    // are added after the state.
    EXPECT_EQ(WithField("1\xB6", colLevel, "3"), "1\xB6\xB6\xB6\xB6"
                                                 "3\xB6");
}
