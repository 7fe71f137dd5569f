/*
 * Tests the profile editor dialog by driving its widgets. The fixture shows and activates the
 * dialog and finds the profile list. Helpers then select rows, click named buttons and type into
 * the list's in-place editor. Each test checks the controls and the modified flag against the
 * saved .tkp files, which it reads back from disk through TTKProfile. Each question the dialog
 * asks goes to f.messages, so its answer must be queued with answerNext before the action that
 * asks, and texts() keeps every question asked.
 */
#include "SettingsEngine.h"
#include "profiles/TTKProfile.h"
#include "ui/settings/TProfilePanel.h"
#include "ui/settings/TdlgEditProfile.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// Member order matters: f is built first because dlg is constructed from f.app().
struct ProfileEditorTest : ::testing::Test {
    SettingsEngine f;
    TdlgEditProfile dlg{f.app()};
    QListWidget* list = nullptr;

    void SetUp() override {
        dlg.show();
        // FormActivate fills the list, so lvProfiles has rows only after this call.
        dlg.FormActivate();
        list = dlg.findChild<QListWidget*>("lvProfiles");
        // A failed ASSERT in SetUp skips the test body; in the void helpers below it only leaves
        // the helper, and the test runs on already marked failed.
        ASSERT_NE(list, nullptr);
    }
    QString folder() const { return f.app().ProfilesFolder; }
    // Lists only .tkp files and sorts them by name, so an expected list must be sorted the same
    // way before comparing.
    QStringList files() const { return QDir(folder()).entryList({"*.tkp"}, QDir::Files, QDir::Name); }
    // Loads a fresh profile from disk, so it sees only what the dialog saved and none of its
    // unsaved edits.
    TTKProfile stored(const QString& name) const {
        TTKProfile p;
        p.FilePath = TTKProfile::NamedPath(folder(), name);
        p.Load();
        return p;
    }
    void select(const QString& name) {
        // Exact, whole-caption match; a missing row or a duplicate caption fails here.
        const auto found = list->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << name.toStdString();
        list->setCurrentItem(found[0]);
    }
    void click(const char* name) {
        auto* b = dlg.findChild<QAbstractButton*>(name);
        ASSERT_NE(b, nullptr) << name;
        b->click();
    }
    // Types a caption into the open in-place editor and ends the editing with Enter.
    void typeCaption(const QString& caption) {
        auto* editor = list->viewport()->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        QTest::keyClicks(editor, caption);
        QTest::keyClick(editor, Qt::Key_Return);
        // The view ends the editing by a posted call and deletes the editor later.
        QCoreApplication::processEvents();
        // processEvents does not deliver deferred deletions, so the old editor is deleted here and
        // a later findChild cannot pick it up again.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

// The rows come out in name order, and selecting a row only shows it: the modified flag stays
// clear.
TEST_F(ProfileEditorTest, ListsTheNamedProfilesAndShowsTheChosenOne) {
    QStringList shown;
    for (int i = 0; i < list->count(); ++i)
        shown.append(list->item(i)->text());
    EXPECT_EQ(shown, (QStringList{"Current Directory", "Site Map", "This Page Only", "Two Levels", "Whole Site"}));
    select("Two Levels");
    EXPECT_EQ(dlg.findChild<QLineEdit*>("edProfileName")->text(), "Two Levels");
    EXPECT_TRUE(dlg.findChild<QRadioButton*>("rbLevels")->isChecked());
    EXPECT_EQ(dlg.findChild<QLineEdit*>("edLevels")->text(), "2");
    // A depth of 2 is shown as the levels radio plus the number in edLevels.
    EXPECT_FALSE(dlg.isModified());
}

TEST_F(ProfileEditorTest, NewProfileRenamedLeavesOneFileUnderTheNewName) {
    const QStringList before = files();
    click("btnProfileNew");
    // New marks the dialog modified at once and opens the in-place editor on a "New Profile" row.
    EXPECT_TRUE(dlg.isModified());
    EXPECT_EQ(list->currentItem()->text(), "New Profile");
    typeCaption("Images only");
    // Committing the caption saves the profile, which clears the modified flag and writes exactly
    // one new file.
    EXPECT_FALSE(dlg.isModified());
    EXPECT_EQ(list->currentItem()->text(), "Images only");
    QStringList expected = before;
    expected.append("Images only.tkp");
    expected.sort();
    EXPECT_EQ(files(), expected);
    EXPECT_EQ(stored("Images only").ProfileName, "Images only");

    // An existing profile renamed keeps its settings and leaves no old file.
    select("Two Levels");
    // Opens the in-place editor again on the selected row, as a double click would.
    list->editItem(list->currentItem());
    typeCaption("Deep");
    // The rename moves the settings to "Deep.tkp" and deletes the old file.
    EXPECT_FALSE(QFile::exists(TTKProfile::NamedPath(folder(), "Two Levels")));
    EXPECT_EQ(stored("Deep").Depth, 2);
    // An empty caption is no name: the row keeps its old one.
    list->editItem(list->currentItem());
    typeCaption("");
    EXPECT_EQ(list->currentItem()->text(), "Deep");
    EXPECT_TRUE(QFile::exists(TTKProfile::NamedPath(folder(), "Deep")));
}

// Leaving a changed row asks once. Yes saves it and No drops the change. Cancel closes the dialog
// without asking, so the count of questions stays at two.
TEST_F(ProfileEditorTest, LeavingAChangedRowAsksToSaveAndClosingDropsTheChange) {
    select("Two Levels");
    click("rbPageOnly");
    EXPECT_TRUE(dlg.isModified());
    // The answer is queued before select, because changing the current row is what raises the
    // question.
    f.messages.answerNext(MessageButton::Yes);
    select("Whole Site");
    ASSERT_EQ(f.messages.texts(), QStringList{"Save changes to profile: Two Levels?"});
    // rbPageOnly is stored as depth 0.
    EXPECT_EQ(stored("Two Levels").Depth, 0);
    EXPECT_FALSE(dlg.isModified());

    click("rbPageOnly");
    f.messages.answerNext(MessageButton::No);
    select("Two Levels");
    // After No, the file keeps depth -1, the depth that rbAll stands for.
    EXPECT_EQ(stored("Whole Site").Depth, -1);

    click("rbAll");
    click("btnCancel");
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(f.messages.texts().size(), 2);
    EXPECT_EQ(stored("Two Levels").Depth, 0);
}

// The file is written with values that no control shows, and only the resource location is
// changed, so each other field must come back exactly as written.
TEST_F(ProfileEditorTest, FieldsWithoutControlsAreWrittenBackUnchanged) {
    QFile file(TTKProfile::NamedPath(folder(), "Odd"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Profile]\nProfile Name=Odd\nDepth=-2\nAggressive Parser=2\nConvert Followed Links=0\n"
               "Convert Unfollowed Links=2\nPage File Size Max=5000\nResource File Size Min=7\n");
    file.close();
    // Rereads the folder so that the hand-written "Odd.tkp" appears as a row.
    dlg.ListProfiles();
    select("Odd");
    EXPECT_EQ(dlg.findChild<QLineEdit*>("edLevels")->text(), "-2");
    click("rbResDir");
    f.messages.answerNext(MessageButton::Yes);
    select("Whole Site");
    const TTKProfile p = stored("Odd");
    EXPECT_EQ(p.Depth, -2);
    // Choosing rbResDir is read back as resource location 0.
    EXPECT_EQ(p.ResourceLocation, 0);
    EXPECT_EQ(p.AggressiveParser, 2);
    EXPECT_EQ(p.ConvertFollowedLinks, 0);
    EXPECT_EQ(p.ConvertUnfollowedLinks, 2);
    EXPECT_EQ(p.PageFileSizeMax, 5000);
    EXPECT_EQ(p.ResourceFileSizeMin, 7);
}

// Delete asks nothing, even with an unsaved change, and removes both the file and the row.
// Afterwards no row is current, so Delete is disabled.
TEST_F(ProfileEditorTest, DeleteRemovesTheFileWithoutAskingAndRelists) {
    select("Site Map");
    click("rbPageOnly");
    click("btnProfileDelete");
    EXPECT_TRUE(f.messages.texts().isEmpty());
    EXPECT_FALSE(QFile::exists(TTKProfile::NamedPath(folder(), "Site Map")));
    EXPECT_TRUE(list->findItems("Site Map", Qt::MatchExactly).isEmpty());
    EXPECT_FALSE(dlg.findChild<QPushButton*>("btnProfileDelete")->isEnabled());

    // A new row that was never saved has no file: deleting it only relists.
    const QStringList before = files();
    click("btnProfileNew");
    // Escape closes the in-place editor without committing, so the new row stays unsaved and has
    // no file.
    QTest::keyClick(list->viewport()->findChild<QLineEdit*>(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    click("btnProfileDelete");
    EXPECT_EQ(files(), before);
    EXPECT_TRUE(list->findItems("New Profile", Qt::MatchExactly).isEmpty());
}

// From the list the keyboard reaches the profile's controls before "Close", and Enter on the list
// makes no profile.
TEST_F(ProfileEditorTest, TheKeyboardGoesThroughTheControlsBeforeClose) {
    select("Two Levels");
    QStringList order;
    QWidget* w = list;
    // Walks the focus chain once around, from the list back to the list. It keeps only named
    // widgets that Tab can reach and that are enabled and visible within the dialog.
    do {
        w = w->nextInFocusChain();
        if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(&dlg) && !w->objectName().isEmpty())
            order.append(w->objectName());
    } while (w != list);
    // indexOf gives -1 for a control missing from the order, so both checks below then fail for
    // it.
    const auto at = [&](const char* name) { return order.indexOf(QLatin1String(name)); };
    // Each listed control must come after the list's own Delete button and before Cancel.
    for (const char* control : {"cbUseStartPageTitle", "cbAll", "rbLevels", "lbInc", "btnExAdd"}) {
        EXPECT_GT(at(control), at("btnProfileDelete")) << control;
        EXPECT_LT(at(control), at("btnCancel")) << control;
    }

    const QStringList before = files();
    const int rows = list->count();
    list->setFocus();
    // Enter on the list must neither add a row nor write a file.
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(list->count(), rows);
    EXPECT_EQ(files(), before);
}

} // namespace
