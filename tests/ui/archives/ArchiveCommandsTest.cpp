/*
 * Drives the archive commands of the zip views through their dialogs, keys and clicks against real
 * archives built on disk. It then checks the archive files, the tree's text and the messages
 * shown. Dialogs are answered by a function set on the commands before each call, message boxes by
 * answers queued on the scripted sink before the question is asked, and program launches are
 * recorded instead of run. Each test opens its archives through the fixture's archives object. Its
 * selection, or the focused tree or list row, decides what Delete, Unzip, Add, Browse and Rename
 * act on.
 */
#include "ui/archives/ZipViewFixture.h"

#include "engine/archives/ZipPacker.h"
#include "engine/documents/TTKTask.h"
#include "engine/queue/ItemFiles.h"
#include "engine/queue/TTKQItem.h"
#include "ui/archives/TFormExtract.h"
#include "ui/archives/TwizFileZip.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

// Adds dialog answering, index lookup and launch capture to the zip view fixture; the answer
// function replaces the commands' dialog runner, so it must press the dialog's own button and
// return its result for the command to act on.
class ArchiveCommandsTest : public ZipViewFixture {
protected:
    // The wizard and the Unzip dialog are answered by `answer`, which gets the dialog shown.
    void answerDialogs(std::function<int(QDialog&)> answer) { commands->RunDialog = std::move(answer); }

    // Maps an archive node to its row in the tree model so tests can click the row that shows it.
    QModelIndex indexOf(TZipNode* node) { return TreeModel().IndexOf(node); }

    // One (program, file) pair per launch; default browsing arrives with an empty program.
    QList<QPair<QString, QString>> launched;
    // Replaces the commands' launcher so Browse only records what it would open; returning true
    // reports each launch as succeeded.
    void captureLaunches() {
        commands->Launch = [this](const QString& program, const QString& file) {
            launched.append({program, file});
            return true;
        };
    }
};

TEST_F(ArchiveCommandsTest, DeletingFromTheTreeAsksAndTheArchiveGoesToTheTrash) {
    const QString path = makeArchive("del.zip", {{"a/b/deep.htm", "d"}, {"top.htm", "t"}});
    archives->OpenZip(path);
    TZipObj* zip = archives->SelectedZip();
    commands->Tree()->setFocus();

    // A folder: the question names it; No keeps everything.
    click(commands->Tree(), indexOf(zip->Folders.value("a/")));
    // The answer is queued before the key press because the question is asked inside the Delete
    // handling; No must leave both entries in the file.
    messages.answerNext(MessageButton::No);
    QTest::keyClick(commands->Tree(), Qt::Key_Delete);
    EXPECT_EQ(messages.texts().last(), "Are you sure you want to delete the folder a and all its contents?");
    EXPECT_EQ(entriesOf(path).size(), 2);
    // With Yes the folder goes with its only entry, leaving top.htm; treeText writes each node
    // followed by its children in brackets.
    messages.answerNext(MessageButton::Yes);
    QTest::keyClick(commands->Tree(), Qt::Key_Delete);
    EXPECT_EQ(entriesOf(path), QStringList({"top.htm"}));
    EXPECT_EQ(treeText(), "[del.zip[top.htm]]");

    // A file.
    click(commands->Tree(), indexOf(zip->Entries.value("top.htm")));
    messages.answerNext(MessageButton::Yes);
    // Called directly, Delete acts on the tree's current node chosen by the click above.
    commands->Delete();
    EXPECT_EQ(messages.texts().last(), "Are you sure you want to delete top.htm?");
    EXPECT_EQ(treeText(), "[del.zip]");

    // The archive itself goes to the trash and leaves the tree.
    click(commands->Tree(), indexOf(zip->Root()));
    messages.answerNext(MessageButton::Yes);
    commands->Delete();
    // Deleting the root node removes the archive file itself and its top row; with no archive left
    // the archive commands turn off.
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(TreeModel().rowCount(), 0);
    EXPECT_FALSE(commands->ArchiveCommandsEnabled());
}

TEST_F(ArchiveCommandsTest, UnzipThroughTheDialogGivesBackTheWholeArchiveOrTheSelection) {
    const QString path = makeArchive("un.zip", {{"d/page.htm", "<p>page</p>"}, {"x.txt", "x"}});
    archives->OpenZip(path);
    const QString target = work("out/");
    QDir().mkpath(target);
    // Set inside the answer function, which runs again on each later Unzip, so it always holds the
    // preset of the latest dialog.
    bool allPreset = false;
    answerDialogs([&](QDialog& dialog) {
        allPreset = dialog.findChild<QRadioButton*>("rbAllFiles")->isChecked();
        dialog.findChild<QLineEdit*>("edExtractTo")->setText(target);
        dialog.findChild<QCheckBox*>("cbUsePaths")->setChecked(true);
        // Clicking Unzip closes the dialog; its result is returned as the dialog's outcome for the
        // command to act on.
        dialog.findChild<QPushButton*>("btnUnzip")->click();
        return dialog.result();
    });
    commands->Unzip();
    EXPECT_TRUE(allPreset);
    // 11 is the length of "<p>page</p>", and with paths kept the file lands under d/.
    EXPECT_EQ(QFile(target + "d/page.htm").size(), 11);
    EXPECT_TRUE(QFile::exists(target + "x.txt"));

    // A file node presets "Selected Files"; an existing file is asked about: Cancel keeps it.
    archives->Select(archives->SelectedZip()->Entries.value("x.txt"));
    // A 4-byte file in the way makes the command ask before replacing it.
    writeFile(target + "x.txt", "mine");
    messages.answerNext(MessageButton::Cancel);
    commands->Unzip();
    EXPECT_FALSE(allPreset);
    EXPECT_TRUE(messages.texts().last().startsWith("Replace File : " + target + "x.txt\rWith File: "))
        << messages.texts().last().toStdString();
    EXPECT_EQ(QFile(target + "x.txt").size(), 4);
    // All answers the replace question, so the 1-byte entry overwrites the 4-byte file.
    messages.answerNext(MessageButton::All);
    commands->Unzip();
    EXPECT_EQ(QFile(target + "x.txt").size(), 1);
}

TEST_F(ArchiveCommandsTest, AddingThroughTheWizardMakesNodesOnlyForNewEntries) {
    const QString path = makeArchive("add.zip", {{"two.htm", "old"}});
    archives->OpenZip(path);
    // Kept to show that the node of an entry already in the archive is reused when a file of the
    // same name is added.
    TZipNode* two = archives->SelectedZip()->Entries.value("two.htm");
    const QStringList files = {writeFile(work("in/one.htm"), "1"), writeFile(work("in/two.htm"), "new"),
                               writeFile(work("in/three.htm"), "3")};
    QString shownName;
    answerDialogs([&](QDialog& dialog) {
        auto& wizard = static_cast<TwizFileZip&>(dialog);
        shownName = wizard.FileName();
        // The three Next calls step through the wizard's pages; the third finishes it.
        wizard.AddFiles(files);
        wizard.Next();
        wizard.Next();
        wizard.Next(); // Finish
        return wizard.result();
    });
    commands->Add();
    EXPECT_EQ(shownName, path);
    // The archive holds all three names, but the tree keeps two.htm's node first and appends only
    // one.htm and three.htm, in the order they were given.
    EXPECT_EQ(entriesOf(path), QStringList({"one.htm", "three.htm", "two.htm"}));
    EXPECT_EQ(archives->SelectedZip()->Entries.value("two.htm"), two);
    EXPECT_EQ(treeText(), "[add.zip[two.htm,one.htm,three.htm]]");

    // The wizard may name a new archive: it is created, selected and filled.
    const QString fresh = work("new/fresh.zip");
    answerDialogs([&](QDialog& dialog) {
        auto& wizard = static_cast<TwizFileZip&>(dialog);
        // A new path typed into the wizard's file name field makes the command create that
        // archive.
        wizard.findChild<QLineEdit*>("edFilename")->setText(fresh);
        wizard.AddFiles({files[0]});
        wizard.Next();
        wizard.Next();
        wizard.Next();
        return wizard.result();
    });
    commands->NewFileZip();
    EXPECT_EQ(entriesOf(fresh), QStringList({"one.htm"}));
    EXPECT_EQ(archives->SelectedZip()->ZipPath, fresh);
    // Two top rows now: add.zip and fresh.zip.
    EXPECT_EQ(TreeModel().rowCount(), 2);
}

TEST_F(ArchiveCommandsTest, BrowsingExtractsAPageWithAllEntriesAndAnyOtherFileAlone) {
    captureLaunches();
    const QString path = makeArchive("browse.zip", {{"index.htm", "<a href=x.gif>"}, {"x.gif", "GIF"}, {"n.txt", "t"}});
    archives->OpenZip(path);
    // Entries are extracted into the archive's temp folder, so expected paths are built from it.
    const QString temp = archives->TempFolder();
    List()->setFocus();
    // Rows are in name order: index.htm, n.txt, x.gif.
    List()->setCurrentIndex(List()->model()->index(1, 0));
    commands->Browse(ZipCommands::BrowseWith::Default);
    ASSERT_EQ(launched.size(), 1);
    EXPECT_EQ(launched.last(), qMakePair(QString(), temp + "n.txt"));
    EXPECT_TRUE(QFile::exists(temp + "n.txt"));
    EXPECT_FALSE(QFile::exists(temp + "x.gif"));
    EXPECT_FALSE(archives->SelectedZip()->Extracted);

    // A double click on a page extracts every entry once.
    const QModelIndex page = List()->model()->index(0, 0);
    // The click selects the row first so the double click acts on the page; the page pulls every
    // entry out, x.gif included.
    click(List(), page);
    QTest::mouseDClick(List()->viewport(), Qt::LeftButton, {}, List()->visualRect(page).center());
    EXPECT_EQ(launched.last().second, temp + "index.htm");
    EXPECT_TRUE(QFile::exists(temp + "x.gif"));
    EXPECT_TRUE(archives->SelectedZip()->Extracted);

    // The tree's archive node browses the first page.
    commands->Tree()->setFocus();
    commands->Browse(ZipCommands::BrowseWith::Default);
    EXPECT_EQ(launched.last().second, temp + "index.htm");
    // Three launches in all: the text file, the double-clicked page and the tree's first page.
    EXPECT_EQ(launched.size(), 3);
}

TEST_F(ArchiveCommandsTest, RenameEditsTheArchiveNodeInPlace) {
    const QString path = makeArchive("old.zip", {{"a.htm", "a"}});
    // A file already named taken.zip makes the rename pick another free name.
    writeFile(work("taken.zip"), "someone's");
    archives->OpenZip(path);
    archives->Select(archives->SelectedZip()->Entries.value("a.htm"));
    // Rename moves the tree's current node to the archive root even though an entry is selected,
    // and opens an editor there.
    commands->Rename();
    EXPECT_EQ(commands->Tree()->CurrentNode(), archives->SelectedZip()->Root());
    auto* editor = commands->Tree()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setFocus();
    editor->setText("taken.zip");
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents(); // the view commits the editor's text when events are next handled
    // The wanted name is taken, so "(0)" is inserted before the extension and the file on disk is
    // renamed too.
    EXPECT_EQ(archives->SelectedZip()->ZipPath, work("taken(0).zip"));
    EXPECT_EQ(treeText(), "[taken(0).zip[a.htm]]");
    EXPECT_TRUE(QFile::exists(work("taken(0).zip")));

    // Only top nodes can be edited; a name with a folder separator is refused with the message.
    EXPECT_FALSE(TreeModel().flags(TreeModel().index(0, 0, TreeModel().index(0, 0))) & Qt::ItemIsEditable);
    // A name with a slash makes setData return false, shows the message and leaves the tree and
    // file as they were.
    EXPECT_FALSE(TreeModel().setData(TreeModel().index(0, 0), "a/b.zip"));
    EXPECT_TRUE(messages.texts().last().startsWith("Unable to rename file to: "));
    EXPECT_EQ(treeText(), "[taken(0).zip[a.htm]]");
}

TEST_F(ArchiveCommandsTest, CommandsAreEnabledForASelectedArchiveWithTheFocusInTreeOrList) {
    const QString path = makeArchive("en.zip", {{"a.htm", "a"}});
    EXPECT_FALSE(commands->ArchiveCommandsEnabled());
    archives->OpenZip(path);
    // Focus only counts in the active window, so the window is activated and events are handled
    // after each focus change before the state is read.
    QApplication::setActiveWindow(window.get());
    commands->Tree()->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(commands->ArchiveCommandsEnabled());
    // Focus in the pages view turns the commands off though an archive is still selected.
    PagesView()->setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(commands->ArchiveCommandsEnabled());
    List()->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(commands->ArchiveCommandsEnabled());
}

TEST_F(ArchiveCommandsTest, TheAbortQuestionSetsTheComponentsAbortFlagOnYes) {
    messages.answerNext(MessageButton::No);
    EXPECT_FALSE(commands->AskAbort());
    // Abort is an atomic flag on the zip component; No leaves it clear.
    EXPECT_FALSE(archives->Zip.Abort.load());
    messages.answerNext(MessageButton::Yes);
    EXPECT_TRUE(commands->AskAbort());
    EXPECT_TRUE(archives->Zip.Abort.load());
    EXPECT_EQ(messages.shown().last().text, "Abort the current zip operation?");
    EXPECT_EQ(messages.shown().last().buttons, QList<MessageButton>({MessageButton::Yes, MessageButton::No}));
    // Cleared again so no later step of the fixture sees a pending abort.
    archives->Zip.Abort = false;
}

// A zip-mode task's downloads packed while it runs show in the tree, its archive stays selected
// while a file is packed, and a click on another archive meanwhile does nothing.
TEST_F(ArchiveCommandsTest, ARunningTasksPackingShowsInTheTree) {
    // A task set up by hand as a running zip-mode download; ZipLast asks for packing only after
    // the download has ended.
    TTKTask task(app());
    task.TaskName = "Site";
    task.FilePath = app().TasksFolder + "General/Site.tkt";
    task.URL = "http://site.test/index.html";
    task.Destination = app().GetDownloadsFolder() + "Site.zip";
    task.Status = tsDownloading;
    task.ZipLast = true;
    ZipPacker packer(*archives);
    // Pacing is off, and CurrentTask and CompleteRun are replaced so the packer sees this task and
    // ending a run does nothing.
    packer.Pacing = false;
    packer.CurrentTask = [&] { return &task; };
    packer.CompleteRun = [](TTKTask&) {};
    // One downloaded page: a queue item whose file is written under the task's root folder, then
    // handed to the queue's archive list for the packer to take.
    auto download = [&](const QString& relative, const QByteArray& title) {
        auto item = std::make_unique<TTKQItem>();
        item->URL = "http://site.test/" + relative.toUtf8();
        item->FileType = "HTML";
        item->Title = title;
        item->LocalFile = writeFile(TaskRootFolder(app(), task) + "site.test/" + relative, "page");
        TTKQItem* queued = task.Queue.AddItem(std::move(item));
        task.Queue.AppendToArchive(queued->LocalFile, queued);
    };

    const QString other = makeArchive("other.zip", {{"o.htm", "o"}});
    // The task's archive is opened first, so it is tree row 0 and other.zip row 1; Site.zip starts
    // with no entries.
    packer.OpenTaskArchive(task);
    archives->OpenZip(other);
    ASSERT_EQ(treeText(), "[Site.zip,other.zip[o.htm]]");

    // "Zip Last": nothing is packed while the download goes on.
    download("index.htm", "Home");
    // While the task is still downloading and ZipLast is set, Tick packs nothing.
    packer.Tick();
    EXPECT_EQ(treeText(), "[Site.zip,other.zip[o.htm]]");

    // Once it has ended, packing selects the task's archive and a click elsewhere is refused.
    task.Status = tsDownloadComplete;
    QList<bool> clickRefused;
    // Runs while packing: each "Adding: " status clicks row 1 (other.zip) and records whether the
    // task's archive is still selected.
    QObject::connect(archives.get(), &ZipArchives::status, [&](const QString& text, int, int) {
        if (!text.startsWith("Adding: "))
            return;
        click(commands->Tree(), TreeModel().index(1, 0));
        clickRefused.append(archives->SelectedZip()->ZipPath == task.Destination);
    });
    packer.Tick();
    // One file packed gives one status and one refused click.
    EXPECT_EQ(clickRefused, QList<bool>({true}));
    // The new nodes reach the tree with the next batch.
    EXPECT_TRUE(QTest::qWaitFor([&] { return treeText().contains("index.htm"); }, 2000));
    // The page sits under a folder for its host, with its title in parentheses after the name.
    EXPECT_EQ(treeText(), "[Site.zip[site.test[index.htm   (Home)]],other.zip[o.htm]]");
    EXPECT_EQ(commands->Tree()->CurrentNode(), archives->SelectedZip()->Root());
    EXPECT_EQ(archives->SelectedZip()->ZipPath, task.Destination);
}

} // namespace
