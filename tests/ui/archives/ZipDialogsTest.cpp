/*
 * Tests for the zip wizard and the unzip dialog, driven through their named child widgets on a
 * fresh home from ArchiveHomeFixture, which supplies the registry store and the captured messages.
 * Each test builds a TwizFileZip or TFormExtract against the fixture's TXceedZip. It then ticks
 * boxes, types text, swaps the file pickers (AskNewZip, AskOpenZip) for lambdas and clicks
 * buttons. Finally it checks widget state, the fields the wizard writes into the zip component and
 * the values kept under the settings key. Every file a test needs is made under the work folder of
 * the fixture's temporary root.
 */
#include "ui/archives/ArchiveHomeFixture.h"

#include "archive/TXceedZip.h"
#include "engine/documents/RegistryKeys.h"
#include "platform/RegistryValues.h"
#include "ui/archives/TFormExtract.h"
#include "ui/archives/TwizFileZip.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

namespace {

// Fixture adding work-folder file helpers and one zip component shared by the dialogs of a test.
class ZipDialogsTest : public ArchiveHomeFixture {
protected:
    // Paths under root/work/; with no argument the result ends in a slash, which matches the
    // folder paths the wizard shows in its list.
    QString work(const QString& relative = {}) const { return root.path() + "/work/" + relative; }
    // Makes the parent folders, then writes a one-byte file, overwriting any file already there,
    // and returns its full path.
    QString touch(const QString& relative) {
        const QString full = work(relative);
        QDir().mkpath(QFileInfo(full).absolutePath());
        QFile file(full);
        file.open(QIODevice::WriteOnly);
        file.write("x");
        return full;
    }
    // Key under which both dialogs read their defaults and store the user's choices.
    QString settingsKey() const { return QString::fromLatin1(kRegSettingsKey); }

    // Flattens the top-level rows to "name|path" in display order, so a single comparison checks
    // both the sort order and the two columns.
    static QStringList rows(QTreeWidget* list) {
        QStringList texts;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            texts.append(list->topLevelItem(i)->text(0) + "|" + list->topLevelItem(i)->text(1));
        return texts;
    }

    // The wizard reads ZipFileName from it and writes Compression, UsePaths and Recurse into it on
    // finish.
    TXceedZip zip;
};

// b is dropped before a and a twice, yet the list shows a then b and the caption counts 2, so
// duplicates collapse and rows are sorted by name.
TEST_F(ZipDialogsTest, DroppedItemsFillTheWizardsListAndItsCaption) {
    const QString b = touch("in/b.htm");
    const QString a = touch("in/a.htm");
    TwizFileZip two(app(), zip, true, {b, a, a});
    EXPECT_EQ(two.windowTitle(), "File Zip Wizard - 2 files dropped.");
    EXPECT_EQ(rows(two.findChild<QTreeWidget*>("lvFiles")),
              QStringList({"a.htm|" + work("in/"), "b.htm|" + work("in/")}));
    // The recurse option stays hidden when only files are dropped.
    EXPECT_TRUE(two.findChild<QCheckBox*>("cbRecurse")->isHidden());

    // A folder shows with an empty name and its path, and makes "Recurse Folders" ticked.
    TwizFileZip folder(app(), zip, true, {work("in")});
    EXPECT_EQ(folder.windowTitle(), "File Zip Wizard - 1 file dropped.");
    EXPECT_EQ(rows(folder.findChild<QTreeWidget*>("lvFiles")), QStringList({"|" + work("in/")}));
    EXPECT_FALSE(folder.findChild<QCheckBox*>("cbRecurse")->isHidden());
    EXPECT_TRUE(folder.findChild<QCheckBox*>("cbRecurse")->isChecked());

    // "&Remove" drops the chosen rows.
    auto* list = two.findChild<QTreeWidget*>("lvFiles");
    // Row 0 is a.htm after sorting, so removing it leaves only b.
    list->topLevelItem(0)->setSelected(true);
    two.findChild<QPushButton*>("btnRemove")->click();
    EXPECT_EQ(two.Files(), QStringList({b}));
}

// Update is chosen first so the test shows that picking a new name forces Add/Replace, because an
// archive about to be created has nothing to freshen or update.
TEST_F(ZipDialogsTest, ANewZipOverAnExistingFileDeletesItAndAllowsOnlyAddAndReplace) {
    const QString existing = touch("old.zip");
    TwizFileZip wizard(app(), zip, true);
    wizard.findChild<QRadioButton*>("rbUpdate")->setChecked(true);
    // The lambda replaces the file dialog and returns the existing file, which the wizard deletes.
    wizard.AskNewZip = [&](const QString&) { return existing; };
    wizard.findChild<QToolButton*>("btnNewZip")->click();
    EXPECT_FALSE(QFile::exists(existing));
    EXPECT_EQ(wizard.FileName(), existing);
    EXPECT_FALSE(wizard.OpenExisting());
    EXPECT_TRUE(wizard.findChild<QRadioButton*>("rbAddReplace")->isChecked());
    EXPECT_FALSE(wizard.findChild<QRadioButton*>("rbFreshen")->isEnabled());
    EXPECT_FALSE(wizard.findChild<QRadioButton*>("rbUpdate")->isEnabled());

    // Opening an existing archive enables all three again.
    const QString other = touch("other.zip");
    wizard.AskOpenZip = [&](const QString&) { return other; };
    // Opening a real archive clears the new-archive state that disabled Freshen and Update.
    wizard.findChild<QToolButton*>("btnOpenZip")->click();
    EXPECT_TRUE(wizard.OpenExisting());
    EXPECT_TRUE(wizard.findChild<QRadioButton*>("rbFreshen")->isEnabled());
    EXPECT_TRUE(wizard.findChild<QRadioButton*>("rbUpdate")->isEnabled());
    EXPECT_EQ(wizard.FileName(), other);
}

TEST_F(ZipDialogsTest, TheArchiveNameIsCheckedOnTheFirstPageAndCompletedWithZip) {
    TwizFileZip wizard(app(), zip, false);
    auto* name = wizard.findChild<QLineEdit*>("edFilename");
    auto* next = wizard.findChild<QPushButton*>("btnNext");
    auto* back = wizard.findChild<QPushButton*>("btnBack");
    struct Case {
        QString typed;
        bool accepted;
        QString after;
    };
    // Traced: "folder/" gains ".zip" but has no name and is refused; "justaname" gains ".zip" but
    // lacks a path and is refused; ".zip" alone is refused unchanged; "site" becomes site.zip and
    // passes; "site.tar" keeps its own extension and passes.
    const QList<Case> cases = {
        {work("folder/"), false, work("folder/.zip")},
        {"justaname", false, "justaname.zip"},
        {work(".zip"), false, work(".zip")},
        {work("site"), true, work("site.zip")},
        {work("site.tar"), true, work("site.tar")},
    };
    for (const Case& c : cases) {
        // Cleared on each pass so only this case's warning is compared.
        messages.clear();
        name->setText(c.typed);
        next->click();
        EXPECT_EQ(wizard.Page(), c.accepted ? 1 : 0) << c.typed.toStdString();
        EXPECT_EQ(name->text(), c.after) << c.typed.toStdString();
        EXPECT_EQ(messages.texts(),
                  c.accepted ? QStringList()
                             : QStringList({"A valid Zip filename is required.\nHint:  Tarvik requires the "
                                            "full path and filename."}))
            << c.typed.toStdString();
        // Stepping back returns to page 0 so the next case starts on the name page.
        if (c.accepted)
            back->click();
    }
    EXPECT_FALSE(back->isEnabled());
    name->setText(work("site.zip"));
    next->click();
    // Two steps from page 0 reach the last page, where Next turns into Finish.
    next->click();
    EXPECT_EQ(next->text(), "&Finish");
    EXPECT_TRUE(back->isEnabled());
}

TEST_F(ZipDialogsTest, TheWizardReadsItsChoicesAndStoresThemOnFinish) {
    RegistryStore& store = app().store();
    // Stored Action 2 is expected to select Update; later, choosing Freshen stores 1.
    WriteRegValue(store, settingsKey(), "Action", 2);
    WriteRegValue(store, settingsKey(), "Use Paths", true);
    WriteRegValue(store, settingsKey(), "Compression", 3);
    WriteRegValue(store, settingsKey(), "Zip Folder", work("zips"));
    {
        TwizFileZip wizard(app(), zip, true);
        EXPECT_TRUE(wizard.findChild<QRadioButton*>("rbUpdate")->isChecked());
        EXPECT_TRUE(wizard.findChild<QCheckBox*>("cbUsePaths")->isChecked());
        EXPECT_EQ(wizard.findChild<QSlider*>("tbCompression")->value(), 3);
        // With no current archive, the stored folder plus a slash becomes the starting name.
        EXPECT_EQ(wizard.FileName(), work("zips/"));
    }
    // A current archive name on the component wins over the stored folder.
    zip.ZipFileName = work("current.zip");
    TwizFileZip wizard(app(), zip, true, {touch("d/f.txt")});
    EXPECT_EQ(wizard.FileName(), work("current.zip"));
    wizard.findChild<QRadioButton*>("rbFreshen")->setChecked(true);
    wizard.findChild<QCheckBox*>("cbUsePaths")->setChecked(false);
    wizard.findChild<QSlider*>("tbCompression")->setValue(9);
    QSignalSpy accepted(&wizard, &QDialog::accepted);
    // Two page steps, then the third call finishes and emits accepted once.
    wizard.Next();
    wizard.Next();
    wizard.Next();
    EXPECT_EQ(accepted.count(), 1);
    EXPECT_EQ(wizard.Action(), 1);
    EXPECT_EQ(zip.Compression, 9);
    EXPECT_FALSE(zip.UsePaths);
    // Recurse stays off because a file, not a folder, was dropped.
    EXPECT_FALSE(zip.Recurse);
    EXPECT_EQ(ReadRegValue(store, settingsKey(), "Action", -1), 1);
    EXPECT_FALSE(ReadRegValue(store, settingsKey(), "Use Paths", true));
    EXPECT_EQ(ReadRegValue(store, settingsKey(), "Compression", -1), 9);
}

TEST_F(ZipDialogsTest, UnzipNeedsAFolderAndKeepsItsOptions) {
    RegistryStore& store = app().store();
    {
        // The flag picks the default scope: false gives Selected Files, true (below) gives All
        // Files.
        TFormExtract dialog(app(), false);
        EXPECT_EQ(dialog.windowTitle(), "Unzip");
        EXPECT_TRUE(dialog.findChild<QRadioButton*>("rbSelectedFiles")->isChecked());
        auto* folder = dialog.findChild<QLineEdit*>("edExtractTo");
        auto* unzip = dialog.findChild<QPushButton*>("btnUnzip");
        EXPECT_EQ(folder->text(), "");
        // Unzip is enabled only while the folder box is non-empty, and it follows every edit.
        EXPECT_FALSE(unzip->isEnabled());
        folder->setText(work());
        EXPECT_TRUE(unzip->isEnabled());
        folder->clear();
        EXPECT_FALSE(unzip->isEnabled());

        // Choosing a folder in the tree writes its path into the box.
        QDir().mkpath(work("pick"));
        auto* tree = dialog.findChild<QTreeView*>("tvFolders");
        // Selecting the folder's index in the dialog's own file-system model is what fills the
        // box.
        tree->setCurrentIndex(dialog.Folders().index(work("pick")));
        EXPECT_EQ(folder->text(), work("pick"));

        dialog.findChild<QCheckBox*>("cbUsePaths")->setChecked(true);
        unzip->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_TRUE(ReadRegValue(store, settingsKey(), "Extract Use Paths", false));
        // The read default is true, so false here proves the unticked box was written.
        EXPECT_FALSE(ReadRegValue(store, settingsKey(), "Extract Overwrite", true));
        // Without "Last Unzip Folder" the folder is not kept.
        EXPECT_EQ(ReadRegValue(store, settingsKey(), "Unzip Folder", QString("none")), "none");
    }
    // With this flag on, the stored folder is filled in at start and the chosen folder is saved on
    // Unzip.
    WriteRegValue(store, settingsKey(), "Last Unzip Folder", true);
    WriteRegValue(store, settingsKey(), "Unzip Folder", work("pick"));
    TFormExtract dialog(app(), true);
    EXPECT_TRUE(dialog.findChild<QRadioButton*>("rbAllFiles")->isChecked());
    EXPECT_TRUE(dialog.UsePaths());
    EXPECT_EQ(dialog.Folder(), work("pick"));
    dialog.findChild<QLineEdit*>("edExtractTo")->setText(work("elsewhere"));
    dialog.findChild<QCheckBox*>("cbOverwrite")->setChecked(true);
    dialog.findChild<QPushButton*>("btnUnzip")->click();
    EXPECT_EQ(ReadRegValue(store, settingsKey(), "Unzip Folder", QString()), work("elsewhere"));
    EXPECT_TRUE(ReadRegValue(store, settingsKey(), "Extract Overwrite", false));
}

} // namespace
