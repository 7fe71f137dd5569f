/*
 * Exercises the ZipArchives model of open archives: archives are built with TXceedZip or crafted
 * byte for byte with libzip, opened with OpenZip, then listed, selected, added to, deleted from,
 * extracted, renamed and closed. Checks read the node tree (the Folders and Entries maps of a
 * TZipObj and the Children of each TZipNode), the rows and pages the model lists, the status texts
 * the fixture records and the messages shown. Several tests hook model signals to issue commands
 * in the middle of an operation, to prove the model holds its archives meanwhile. Result codes
 * seen here are 0 for success, 1 when files were skipped, and 2 for a failed or cancelled
 * operation.
 */
#include "engine/archives/ZipModelFixture.h"

#include "archive/TXceedZip.h"

#include <QDirIterator>

namespace {

// Adds to the shared fixture a way to build real archives and a record of the nodes an archive's
// tree gains.
class ZipArchivesTest : public ZipModelFixture {
protected:
    // An archive made by the component from files of the work folder, entry names as given.
    QString makeArchive(const QString& name, const QMap<QString, QByteArray>& files) {
        // The sources go in a folder of their own per archive, so entry names are the map keys
        // relative to BaseDirectory.
        const QString source = work("src-" + name + "/");
        for (auto it = files.begin(); it != files.end(); ++it)
            writeFile(source + it.key(), it.value());
        // ProcessEvents is off, so building the archive cannot run other handlers before the test
        // starts.
        TXceedZip zip;
        zip.ProcessEvents = false;
        zip.ZipFileName = work(name);
        zip.BaseDirectory = source;
        // The names are handed over in QMap key order, which puts capitals before small letters.
        zip.FilesToProcess = files.keys();
        // Building must succeed; a nonzero code would leave the caller's tests working on a
        // missing or partial archive.
        EXPECT_EQ(zip.AddFiles(0), 0);
        return work(name);
    }

    // Counts the nodes inserted into an archive's tree, by path.
    QStringList recordInserts(TZipObj* zip) {
        // The connection outlives this call: every later nodeInserted of this archive appends its
        // node's Path to inserted, which the tests read directly.
        inserted.clear();
        QObject::connect(zip, &TZipObj::nodeInserted, [this](TZipNode* n) { inserted.append(n->Path); });
        return inserted;
    }

    // Filled by the handler set up in recordInserts, in the order nodes are inserted.
    QStringList inserted;
};

// Opening builds the whole tree, the page list and the totals, and a second OpenZip of the same
// path neither reopens nor adds to the recent list.
TEST_F(ZipArchivesTest, OpeningListsFoldersEntriesPagesAndTotals) {
    const QString path = makeArchive("site.zip", {{"index.htm", QByteArray(400, 'a')},
                                                  {"a/b/page.htm", "<html>deep</html>"},
                                                  {"a/pic.gif", "GIF89a"}});
    QStringList recent;
    QObject::connect(model.get(), &ZipArchives::recentArchiveAdded,
                     [&](const QString& p) { recent.append(p); });
    // OpenZip returns the archive's top node and selects it.
    TZipNode* top = model->OpenZip(path);
    ASSERT_NE(top, nullptr);
    TZipObj* zip = top->Zip;
    EXPECT_EQ(top->Text, "site.zip");
    EXPECT_EQ(model->Selected(), top);
    EXPECT_EQ(zip->Entries.size(), 3);
    EXPECT_EQ(QStringList(zip->Folders.keys()).size(), 3); // "", "a/", "a/b/"
    // Top-level children put the folder a before the file index.htm.
    EXPECT_EQ(childTexts(top), QStringList({"a", "index.htm"})) << childTexts(top).join(",").toStdString();
    EXPECT_EQ(childTexts(zip->Folders.value("a/")), QStringList({"b", "pic.gif"}));
    // With the top node selected, the rows cover all three entries, including those in subfolders.
    EXPECT_EQ(model->Rows().size(), 3);
    QStringList pages;
    // Pages hold only the .htm entries, whatever their folder.
    for (const ZipPageRow& p : model->Pages())
        pages.append(p.Path);
    pages.sort();
    EXPECT_EQ(pages, QStringList({"a/b/page.htm", "index.htm"}));
    // The total is the sum of the stored files' sizes: 400 + 17 ("<html>deep</html>") + 6
    // ("GIF89a") = 423.
    EXPECT_EQ(zip->TotalSize, 400 + 17 + 6);
    // Only the prefix with the file count and the summed size is compared; the rest of the line is
    // left unchecked.
    EXPECT_TRUE(model->StatusTotals().startsWith("Total: 3 files  423 / "))
        << model->StatusTotals().toStdString();
    EXPECT_TRUE(statuses.contains("Opening Zip: site.zip"));
    // The last status after an opening is "Ready", and the activity is back to idle.
    EXPECT_EQ(statuses.last(), "Ready");
    EXPECT_EQ(model->ZipActivity, zaIdle);

    // Opening it again only selects it.
    model->Select(zip->Folders.value("a/"));
    EXPECT_EQ(model->Rows().size(), 2); // a/pic.gif and a/b/page.htm: "*" reaches below
    // The same pointer comes back, and the selection moves from the folder a/ back to the top
    // node.
    EXPECT_EQ(model->OpenZip(path), top);
    EXPECT_EQ(model->Archives().size(), 1u);
    EXPECT_EQ(model->Selected(), top);
    EXPECT_EQ(recent, QStringList({path}));
}

// An opening handles events between its steps: meanwhile the archives are held, so a command
// from an event handler cannot close the archive being listed or open another. The entry list
// comes in name order, letter case aside, equal names in archive order.
TEST_F(ZipArchivesTest, AnOpeningHoldsTheArchivesAndListsEntriesInNameOrder) {
    // The second archive exists only so the handler below can try to open it while the first is
    // being listed.
    const QString other = makeArchive("other.zip", {{"o.htm", "o"}});
    const QString path = makeArchive("mixed.zip", {{"b.htm", "b"}, {"C.htm", "c"}, {"a.htm", "a"}, {"B2.htm", "b2"},
                                                   {"x/A.htm", "xa"}, {"y/a.htm", "ya"}});
    // tries makes the handler act once, on the first "Opening Zip File..." status that carries a
    // non-negative position.
    int tries = 0;
    QObject::connect(model.get(), &ZipArchives::status, [&](const QString& text, int position, int) {
        if (text != "Opening Zip File..." || position < 0 || tries++)
            return;
        // Inside the opening the model reports itself busy, refuses another OpenZip with nullptr,
        // and CloseZip leaves the one archive in place.
        EXPECT_TRUE(model->Busy());
        EXPECT_EQ(model->OpenZip(other), nullptr);
        model->CloseZip();
        EXPECT_EQ(model->Archives().size(), 1u);
    });
    TZipNode* top = model->OpenZip(path);
    ASSERT_NE(top, nullptr);
    // The handler ran exactly once, and after the opening the model is no longer busy.
    EXPECT_EQ(tries, 1);
    EXPECT_FALSE(model->Busy());
    EXPECT_EQ(model->Archives().size(), 1u);
    EXPECT_EQ(top->Zip->Entries.size(), 6);
    QStringList rows;
    for (const ZipListRow& row : model->Rows())
        rows.append(row.Path + row.Name);
    // makeArchive hands over B2.htm, C.htm, a.htm, b.htm, x/A.htm, y/a.htm. Sorted by name without
    // case, the three names equal to a.htm keep that order, and b.htm precedes B2.htm because '.'
    // sorts before '2'.
    EXPECT_EQ(rows, QStringList({"a.htm", "x/A.htm", "y/a.htm", "b.htm", "B2.htm", "C.htm"}))
        << rows.join(", ").toStdString();
    // All six entries end in .htm, so each is a page.
    EXPECT_EQ(model->Pages().size(), 6);
    // Held no longer, the other archive opens.
    EXPECT_NE(model->OpenZip(other), nullptr);
}

// An archive whose only file is empty shows the count with no sizes, and the static
// SelectionTotals sums the rows it is given.
TEST_F(ZipArchivesTest, TotalsTexts) {
    const QString path = makeArchive("empty-sizes.zip", {{"zero.txt", ""}});
    model->OpenZip(path);
    EXPECT_EQ(model->StatusTotals(), "Total: 1 files  ");
    ZipListRow a{"a.htm", 200, 80, 60, {}, "", ""};
    ZipListRow b{"b.htm", 100, 40, 60, {}, "x/", ""};
    ZipListRow z{"z.htm", 0, 0, 0, {}, "", ""};
    // The two rows sum to 200 + 100 = 300 and 80 + 40 = 120; the path "x/" of the second row does
    // not change the result.
    EXPECT_EQ(ZipArchives::SelectionTotals({a, b}), "Selected 2 files  300 / 120 bytes");
    // With sizes of zero the sizes are left out, and the text ends in a single space.
    EXPECT_EQ(ZipArchives::SelectionTotals({z}), "Selected 1 files ");
}

// Adding files under a path creates each missing folder node once; deleting entries removes
// folders only when they become empty.
TEST_F(ZipArchivesTest, EntryTwoFoldersDeepMakesBothFolderNodesOnceAndDeletingRemovesThem) {
    const QString path = makeArchive("deep.zip", {{"top.htm", "t"}});
    TZipNode* top = model->OpenZip(path);
    TZipObj* zip = top->Zip;
    // Records inserts from here on, so the nodes made by the opening are not in the list.
    recordInserts(zip);
    // With UsePaths on, names stay relative to BaseDirectory, so x/y/one.htm keeps its folders.
    model->Zip.UsePaths = true;
    model->Zip.BaseDirectory = work("files/");
    writeFile(work("files/x/y/one.htm"), "1");
    writeFile(work("files/x/y/two.htm"), "2");
    ASSERT_EQ(model->AddUserFiles({"x/y/one.htm"}), 0);
    ASSERT_EQ(model->AddUserFiles({"x/y/two.htm"}), 0);
    // The second file finds x/ and x/y/ already present and adds only its own node.
    EXPECT_EQ(inserted, QStringList({"x/", "x/y/", "x/y/one.htm", "x/y/two.htm"}));

    // Deleting one entry keeps the folders; deleting the last one removes both.
    TZipNode* y = zip->Folders.value("x/y/");
    ASSERT_NE(y, nullptr);
    model->Select(y);
    ASSERT_EQ(model->Rows().size(), 2);
    // DeleteRows takes the row to delete; after it the folder node is the same object.
    EXPECT_EQ(model->DeleteRows({model->Rows().first()}), 0);
    EXPECT_EQ(zip->Folders.value("x/y/"), y);
    EXPECT_EQ(model->Rows().size(), 1);
    // Views hear of each removal after it, from the entry up to the last emptied folder.
    QStringList emptiedParents;
    // nodeRemoved passes the parent after the child left it, so the child count is already
    // reduced.
    QObject::connect(zip, &TZipObj::nodeRemoved, [&](TZipNode* parent) {
        emptiedParents.append(parent->Path + ":" + QString::number(parent->Children.size()));
    });
    EXPECT_EQ(model->DeleteRows({model->Rows().first()}), 0);
    // The signals go from x/y/ (now empty) to x/ (now empty) to the top node "", which still holds
    // top.htm.
    EXPECT_EQ(emptiedParents, QStringList({"x/y/:0", "x/:0", ":1"}));
    EXPECT_FALSE(zip->Folders.contains("x/y/"));
    EXPECT_FALSE(zip->Folders.contains("x/"));
    EXPECT_EQ(childTexts(top), QStringList({"top.htm"}));
    EXPECT_EQ(model->Selected(), top); // the selection moved up from the removed folder
    // The archive still passes Python's zipfile checksum test after two adds and two deletes.
    EXPECT_TRUE(testsClean(path));
}

// Adding a name the archive already has keeps that entry's node and inserts nodes only for the new
// names.
TEST_F(ZipArchivesTest, AddingThreeFilesWhenTheSecondExistsMakesNodesForTheFirstAndThird) {
    const QString path = makeArchive("three.zip", {{"two.htm", "old"}});
    TZipNode* top = model->OpenZip(path);
    TZipObj* zip = top->Zip;
    TZipNode* two = zip->Entries.value("two.htm");
    ASSERT_NE(two, nullptr);
    recordInserts(zip);
    // With UsePaths off, the files go in by bare name, so in/two.htm meets the existing two.htm.
    model->Zip.UsePaths = false;
    const QStringList files = {writeFile(work("in/one.htm"), "1"), writeFile(work("in/two.htm"), "new"),
                               writeFile(work("in/three.htm"), "3")};
    EXPECT_EQ(model->AddUserFiles(files), 0);
    EXPECT_EQ(inserted, QStringList({"one.htm", "three.htm"}));
    // The node of two.htm is the same pointer, not a replacement.
    EXPECT_EQ(zip->Entries.value("two.htm"), two);
    EXPECT_EQ(zip->Entries.size(), 3);
    EXPECT_EQ(top->Children.size(), 3u);
    // The existing name is no reason for a notice.
    EXPECT_TRUE(messages.shown().isEmpty());
    EXPECT_TRUE(testsClean(path));
}

// Each operation reports a partial result with a notice that names its verb, and a failure with an
// error.
TEST_F(ZipArchivesTest, ResultsAreReportedWithTheVerbOfTheOperation) {
    const QString path = makeArchive("verbs.zip", {{"kept.htm", "k"}});
    TZipNode* top = model->OpenZip(path);
    TZipObj* zip = top->Zip;

    // A file that cannot be read is skipped: a notice, and a node only for what went in.
    model->Zip.UsePaths = false;
    // One readable and one missing file: the result is 1 and only real.htm is added.
    EXPECT_EQ(model->AddUserFiles({writeFile(work("in/real.htm"), "r"), work("in/missing.htm")}), 1);
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.shown()[0].kind, MessageKind::Information);
    EXPECT_EQ(messages.shown()[0].text, "Some files were skipped while adding.");
    EXPECT_TRUE(zip->Entries.contains("real.htm"));
    EXPECT_FALSE(zip->Entries.contains("missing.htm"));
    messages.clear();

    // An entry that would leave the target folder is skipped on extraction.
    const QString hostile = work("hostile.zip");
    // craftZip stores the name "../outside.htm" as given, which TXceedZip would not produce.
    craftZip(hostile, {{"../outside.htm", "x"}, {"inside.htm", "y"}});
    model->OpenZip(hostile);
    // The last argument is the overwrite mode; the entry leaving out/ is skipped, giving 1.
    EXPECT_EQ(model->Unzip(true, work("out/"), true, true), 1);
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.shown()[0].text, "Some files were skipped while extracting.");
    EXPECT_TRUE(QFile::exists(work("out/inside.htm")));
    EXPECT_FALSE(QFile::exists(work("outside.htm")));
    messages.clear();

    // A failed delete is an error and leaves the tree alone.
    model->Select(top);
    // With the archive file gone from disk, deleting fails with 2 and an error, and the node of
    // kept.htm stays.
    QFile::remove(path);
    EXPECT_EQ(model->DeleteEntries({"kept.htm"}), 2);
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.shown()[0].kind, MessageKind::Error);
    EXPECT_EQ(messages.shown()[0].text, "Could not find the archive file.");
    EXPECT_TRUE(zip->Entries.contains("kept.htm"));
    // The activity returns to idle after a failure too.
    EXPECT_EQ(model->ZipActivity, zaIdle);
}

// Deleting a folder node asks first; a yes deletes by a name pattern matched without case, and the
// tree is then rebuilt to match the archive.
TEST_F(ZipArchivesTest, DeletingAFolderDeletesByWildcardAndTheTreeFollowsTheArchive) {
    const QString path = makeArchive("wild.zip", {{"docs/a.htm", "a"},
                                                  {"docs/sub/b.htm", "b"},
                                                  {"DOCS/c.htm", "c"},
                                                  {"docsx/d.htm", "d"},
                                                  {"other.htm", "o"}});
    TZipNode* top = model->OpenZip(path);
    TZipObj* zip = top->Zip;
    TZipNode* docs = zip->Folders.value("docs/");
    ASSERT_NE(docs, nullptr);

    // answerNext queues the reply to the next question; No leaves all five entries and still
    // returns 0.
    messages.answerNext(MessageButton::No);
    EXPECT_EQ(model->DeleteNode(docs), 0);
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.shown()[0].text,
              "Are you sure you want to delete the folder docs and all its contents?");
    EXPECT_EQ(zip->Entries.size(), 5);

    messages.answerNext(MessageButton::Yes);
    EXPECT_EQ(model->DeleteNode(docs), 0);
    // Names match without regard to case, so "DOCS/" went too; "docsx/" did not.
    QStringList left = zip->Entries.keys();
    left.sort();
    EXPECT_EQ(left, QStringList({"docsx/d.htm", "other.htm"}));
    EXPECT_FALSE(zip->Folders.contains("docs/"));
    EXPECT_FALSE(zip->Folders.contains("docs/sub/"));
    EXPECT_FALSE(zip->Folders.contains("DOCS/"));
    // The count from the component itself agrees with the tree's two entries.
    EXPECT_EQ(model->Zip.EntryCount(), 2);

    TZipNode* file = zip->Entries.value("other.htm");
    messages.answerNext(MessageButton::Yes);
    EXPECT_EQ(model->DeleteNode(file), 0);
    // One question for each of the three DeleteNode calls, and no error message after them.
    EXPECT_EQ(messages.shown().size(), 3); // the three questions, no failure
    EXPECT_EQ(messages.shown().last().text, "Are you sure you want to delete other.htm?");
    EXPECT_EQ(QStringList(zip->Entries.keys()), QStringList({"docsx/d.htm"}));
    EXPECT_TRUE(testsClean(path));
}

// One row of the parameter table for extracting over three existing files.
struct ReplaceCase {
    const char* name;
    bool overwrite;
    // Replies queued in order, one for each question asked.
    QList<MessageButton> answers;
    // How many "Replace File : " questions are expected to be shown.
    int questions;
    // Expected contents of out/a.txt, out/b.txt and out/c.txt after the extraction; "old" means
    // the file was left as it was.
    QByteArray a, b, c; // contents afterwards
    // Expected result code of Unzip.
    int result;
};

// Adds gtest parameters to the archive fixture, so each ReplaceCase runs against a fresh model.
class ZipArchivesReplaceTest : public ZipArchivesTest, public ::testing::WithParamInterface<ReplaceCase> {};

// Each existing target is either overwritten silently, or asked about with the reply deciding that
// file, All deciding the rest, and Cancel stopping the extraction.
TEST_P(ZipArchivesReplaceTest, ExistingFilesFollowTheOverwriteModeAndTheAnswers) {
    const ReplaceCase& c = GetParam();
    const QString path = makeArchive("r.zip", {{"a.txt", "new-a"}, {"b.txt", "new-b"}, {"c.txt", "new-c"}});
    model->OpenZip(path);
    // Every target file exists before the extraction, so each entry meets an existing file.
    for (const char* n : {"a.txt", "b.txt", "c.txt"})
        writeFile(work("out/") + n, "old");
    for (MessageButton b : c.answers)
        messages.answerNext(b);
    EXPECT_EQ(model->Unzip(true, work("out/"), true, c.overwrite), c.result);
    QStringList questions;
    for (const auto& shown : messages.shown())
        if (shown.text.startsWith("Replace File : "))
            questions.append(shown.text);
    EXPECT_EQ(questions.size(), c.questions);
    if (!questions.isEmpty()) {
        // The question names the existing file in out/ first, then the file from the archive after
        // "\rWith File: ".
        EXPECT_TRUE(questions[0].startsWith("Replace File : " + work("out/")));
        EXPECT_TRUE(questions[0].contains("\rWith File: "));
        // The first shown message is taken to be the first question; it offers Yes, No, Cancel and
        // All in that order.
        EXPECT_EQ(messages.shown()[0].buttons,
                  QList<MessageButton>(
                      {MessageButton::Yes, MessageButton::No, MessageButton::Cancel, MessageButton::All}));
    }
    EXPECT_EQ(readFile(work("out/a.txt")), c.a);
    EXPECT_EQ(readFile(work("out/b.txt")), c.b);
    EXPECT_EQ(readFile(work("out/c.txt")), c.c);
}

// Always never asks; NoYesNo asks three times and replaces b only; AllAtFirst asks once and
// replaces all; YesThenCancel replaces a, leaves b and c, never asks about c, and returns 2.
INSTANTIATE_TEST_SUITE_P(
    Modes, ZipArchivesReplaceTest,
    ::testing::Values(ReplaceCase{"Always", true, {}, 0, "new-a", "new-b", "new-c", 0},
                      ReplaceCase{"NoYesNo",
                                  false,
                                  {MessageButton::No, MessageButton::Yes, MessageButton::No},
                                  3,
                                  "old",
                                  "new-b",
                                  "old",
                                  0},
                      ReplaceCase{"AllAtFirst", false, {MessageButton::All}, 1, "new-a", "new-b", "new-c", 0},
                      ReplaceCase{"YesThenCancel",
                                  false,
                                  {MessageButton::Yes, MessageButton::Cancel},
                                  2,
                                  "new-a",
                                  "old",
                                  "old",
                                  2}),
    [](const auto& info) { return std::string(info.param.name); });

// Renaming to a taken name picks the first free numbered name, renaming to the archive's own name
// does nothing, and names with forbidden characters or a path are refused.
TEST_F(ZipArchivesTest, RenameTakesANumberedNameBesideAnExistingFileAndRefusesBadNames) {
    const QString path = makeArchive("site.zip", {{"i.htm", "i"}});
    makeArchive("other.zip", {{"o.htm", "o"}});
    TZipNode* top = model->OpenZip(path);
    QStringList removed, added;
    QObject::connect(model.get(), &ZipArchives::recentArchiveRemoved,
                     [&](const QString& p) { removed.append(p); });
    QObject::connect(model.get(), &ZipArchives::recentArchiveAdded,
                     [&](const QString& p) { added.append(p); });

    // other.zip exists in the same folder, so the archive becomes other(0).zip.
    EXPECT_TRUE(model->RenameZip(top, "other.zip"));
    EXPECT_EQ(top->Text, "other(0).zip");
    EXPECT_EQ(top->Zip->ZipPath, work("other(0).zip"));
    // The model's component follows the rename, so later operations act on the new file.
    EXPECT_EQ(model->Zip.ZipFileName, work("other(0).zip"));
    EXPECT_TRUE(QFile::exists(work("other(0).zip")));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(readFile(work("other.zip")).isEmpty(), false);
    // The recent list drops the old path and gains the new one.
    EXPECT_EQ(removed, QStringList({path}));
    EXPECT_EQ(added, QStringList({work("other(0).zip")}));

    EXPECT_TRUE(model->RenameZip(top, "other(0).zip")); // its own name: left as it is
    EXPECT_EQ(top->Zip->ZipPath, work("other(0).zip"));
    // A rename to its own name adds nothing to the recent list.
    EXPECT_EQ(added.size(), 1);

    EXPECT_FALSE(model->RenameZip(top, "a:b.zip"));
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.shown()[0].kind, MessageKind::Error);
    // The error names the full target path and lists the characters a name may not hold.
    EXPECT_EQ(messages.shown()[0].text,
              "Unable to rename file to: " + work("a:b.zip") +
                  "\nA file may not contain any of the following characters: \n\\/:*?\"<>|");
    // A name that would leave the folder is refused, and the archive keeps its name and file.
    EXPECT_FALSE(model->RenameZip(top, "../escape.zip"));
    EXPECT_EQ(top->Text, "other(0).zip");
    EXPECT_TRUE(QFile::exists(work("other(0).zip")));
}

// Extraction for browsing happens once per archive; a failed attempt does not count, so the next
// browse tries again.
TEST_F(ZipArchivesTest, BrowsingExtractsOnceAndAgainAfterAFailure) {
    const QString path = makeArchive("browse.zip", {{"host/index.htm", "<html>"}, {"host/img.gif", "GIF"}});
    TZipNode* top = model->OpenZip(path);
    const QString original = readFile(path);
    const QByteArray bytes = readFile(path);

    // A broken archive: the extraction fails and is tried again at the next browse.
    writeFile(path, "this is not a zip file at all");
    // A file that is no zip makes the extraction fail with 2, an error message, and Extracted left
    // false.
    EXPECT_EQ(model->ExtractForBrowsing(), 2);
    EXPECT_FALSE(top->Zip->Extracted);
    ASSERT_FALSE(messages.shown().isEmpty());
    EXPECT_EQ(messages.shown().last().kind, MessageKind::Error);
    // With the archive restored, the same call extracts everything into the model's temp folder.
    writeFile(path, bytes);
    EXPECT_EQ(model->ExtractForBrowsing(), 0);
    EXPECT_TRUE(top->Zip->Extracted);
    EXPECT_EQ(statuses.last(), "All files extracted successfully.");
    EXPECT_EQ(readFile(temp() + "host/index.htm"), "<html>");

    // Done once: a file removed since is not brought back.
    QFile::remove(temp() + "host/index.htm");
    // Extracted is set, so this call does nothing and the removed file stays gone.
    EXPECT_EQ(model->ExtractForBrowsing(), 0);
    EXPECT_FALSE(QFile::exists(temp() + "host/index.htm"));
}

// A non-page entry is unzipped alone, while a page extracts the whole archive; while ZipLock is
// set, extraction waits.
TEST_F(ZipArchivesTest, BrowsingANonPageExtractsOnlyThatEntryAndWaitsWhileLocked) {
    const QString path = makeArchive("one.zip", {{"host/index.htm", "<html>"}, {"host/img.gif", "GIF"}});
    TZipNode* top = model->OpenZip(path);
    // PrepareBrowse returns the path in the temp folder where the entry now lies.
    EXPECT_EQ(model->PrepareBrowse("host/img.gif"), temp() + "host/img.gif");
    EXPECT_EQ(readFile(temp() + "host/img.gif"), "GIF");
    EXPECT_FALSE(QFile::exists(temp() + "host/index.htm"));
    EXPECT_EQ(statuses.last(), "Unzipped: host/img.gif.");
    // Unzipping one entry does not mark the archive as extracted.
    EXPECT_FALSE(top->Zip->Extracted);

    model->ZipLock = 1;
    // With ZipLock nonzero, the call returns 0 without extracting anything.
    EXPECT_EQ(model->ExtractForBrowsing(), 0);
    EXPECT_FALSE(QFile::exists(temp() + "host/index.htm"));
    model->ZipLock = 0;
    // Browsing a page with the lock released extracts all entries and sets Extracted.
    EXPECT_EQ(model->PrepareBrowse("host/index.htm"), temp() + "host/index.htm");
    EXPECT_TRUE(top->Zip->Extracted);
    EXPECT_TRUE(QFile::exists(temp() + "host/index.htm"));
}

// Switching archives is refused while ZipLock is set, an activity runs or a listing is pending;
// closing selects another open archive or clears everything.
TEST_F(ZipArchivesTest, SelectionIsGuardedAndClosingSelectsAnotherArchive) {
    TZipNode* first = model->OpenZip(makeArchive("first.zip", {{"f.htm", "f"}}));
    TZipNode* second = model->OpenZip(makeArchive("second.zip", {{"s.htm", "s"}, {"t.htm", "t"}}));
    EXPECT_EQ(model->Selected(), second);
    // Selecting an archive also points the model's component at its file.
    EXPECT_EQ(model->Zip.ZipFileName, second->Zip->ZipPath);

    model->ZipLock = 1;
    EXPECT_FALSE(model->Select(first));
    // The lock blocks only a switch to another archive, not a move within the selected one.
    EXPECT_TRUE(model->Select(second->Zip->Entries.value("s.htm"))); // within the same archive
    model->ZipLock = 0;
    model->ZipActivity = zaAdding;
    EXPECT_FALSE(model->Select(first));
    model->ZipActivity = zaIdle;
    model->ListingTarget = ltList;
    EXPECT_FALSE(model->Select(first));
    model->ListingTarget = ltNone;

    EXPECT_TRUE(model->Select(first));
    EXPECT_EQ(model->Zip.ZipFileName, first->Zip->ZipPath);
    EXPECT_EQ(model->Pages().size(), 1);
    EXPECT_EQ(model->Rows().size(), 1);

    // Closing the selected archive moves the selection, component and lists to the archive that
    // remains.
    model->CloseZip();
    ASSERT_EQ(model->Archives().size(), 1u);
    EXPECT_EQ(model->Selected(), second);
    EXPECT_EQ(model->Zip.ZipFileName, second->Zip->ZipPath);
    EXPECT_EQ(model->Pages().size(), 2);
    // With no archive left, the selection, file name, pages and rows are all empty.
    model->CloseZip();
    EXPECT_EQ(model->Selected(), nullptr);
    EXPECT_TRUE(model->Zip.ZipFileName.isEmpty());
    EXPECT_TRUE(model->Pages().isEmpty());
    EXPECT_TRUE(model->Rows().isEmpty());
}

// Crafted entries that climb out of the folder, start at the root, repeat a slash or are marked as
// links must neither escape nor make links when listed and extracted.
TEST_F(ZipArchivesTest, HostileArchivesAreListedAndExtractedWithoutLeavingTheTempFolder) {
    const QString path = work("hostile.zip");
    // The entry named link has the symlink flag, so its data is written as a link target.
    craftZip(path, {{"../../evil.htm", "1"},
                    {"/abs/evil2.htm", "2"},
                    {"ok/../../evil3.htm", "3"},
                    {"link", "/etc/passwd", true},
                    {"dir/", ""},
                    {"a//b.htm", "4"},
                    {"fine.htm", "5"}});
    TZipNode* top = model->OpenZip(path);
    ASSERT_NE(top, nullptr);
    EXPECT_TRUE(top->Zip->Entries.contains("fine.htm"));
    EXPECT_FALSE(top->Zip->Entries.contains("dir/")); // a folder entry is no file node
    // Skipping the unsafe entries makes the result 1 with the adding verb's counterpart for
    // extraction.
    EXPECT_EQ(model->ExtractForBrowsing(), 1);
    EXPECT_EQ(messages.shown().last().text, "Some files were skipped while extracting.");
    EXPECT_EQ(readFile(temp() + "fine.htm"), "5");
    // Nothing was written outside the temp folder, and no link was made.
    QDirIterator it(root.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        // No link may exist anywhere, whatever the entry was named.
        EXPECT_FALSE(it.fileInfo().isSymLink()) << it.filePath().toStdString();
        if (it.fileName().startsWith("evil")) {
            // Any file whose name starts with evil must lie inside the temp folder.
            EXPECT_TRUE(it.filePath().startsWith(temp())) << it.filePath().toStdString();
        }
    }

    // Something that is no archive opens as an empty one.
    const QString junk = writeFile(work("junk.zip"), QByteArray(5000, 'J'));
    TZipNode* junkTop = model->OpenZip(junk);
    ASSERT_NE(junkTop, nullptr);
    EXPECT_TRUE(junkTop->Zip->Entries.isEmpty());
    EXPECT_EQ(model->StatusTotals(), "Total: 0 files  ");
    // The failed listing still leaves the model idle with no listing pending.
    EXPECT_EQ(model->ZipActivity, zaIdle);
    EXPECT_EQ(model->ListingTarget, ltNone);
}

} // namespace
