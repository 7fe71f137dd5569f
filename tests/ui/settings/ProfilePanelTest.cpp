/*
 * Tests the profile panel on its own, built on a SettingsFixture's store and message stub.
 * ShowProfile fills the controls from a TTKProfile and CollectProfile writes them back. The tests
 * compare the two and count the changed and rulesChanged signals. File-type groups live in the
 * store and are checked through GetGroupNames and GetGroupExtensions. Dialogs are answered through
 * setDialogRunner with AnswerWith, which fills in and presses the dialog's buttons, while message
 * answers are queued before the click that asks.
 */
#include "SettingsFixture.h"
#include "profiles/TTKProfile.h"
#include "ui/settings/TProfilePanel.h"
#include "ui/settings/TdlgEditFileType.h"
#include "ui/settings/TdlgEditURLFilter.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

struct ProfilePanelTest : ::testing::Test {
    SettingsFixture f;
    // Declared after f because the panel is built from f.store and f.messages.
    TProfilePanel panel{f.store, f.messages};

    // Uses EXPECT, not ASSERT, so a missing child is reported and null is returned while the test
    // continues.
    template <class T>
    T* child(const char* name) {
        T* c = panel.findChild<T*>(name);
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    QTreeWidgetItem* node(const QString& text) {
        // MatchRecursive also finds extension nodes nested under their groups; value(0) yields
        // null when nothing matches.
        const auto found = child<QTreeWidget>("tvFileTypes")->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        EXPECT_EQ(found.size(), 1) << text.toStdString();
        return found.value(0);
    }
    TTKProfile defaults() {
        TTKProfile p;
        // Loads from a file name that the tests never create, so each field comes out as the value
        // Load gives when no file is read.
        p.FilePath = f.root.filePath("none.tkp");
        p.Load();
        return p;
    }
};

TEST_F(ProfilePanelTest, DepthIsShownAsStoredAndReadBack) {
    struct Case {
        int depth;
        const char* radio;
        const char* levels;
    };
    // -1 shows as rbAll and 0 as rbPageOnly. Any other depth, negative ones included, shows as
    // rbLevels with its number in edLevels. Each depth must read back unchanged.
    for (const Case& c : {Case{-1, "rbAll", "1"}, Case{0, "rbPageOnly", "1"}, Case{3, "rbLevels", "3"},
                          Case{-2, "rbLevels", "-2"}}) {
        SCOPED_TRACE(c.depth);
        TTKProfile p = defaults();
        p.Depth = c.depth;
        TTKProfile fresh;
        // Showing a different state first makes each case really change the controls.
        panel.ShowProfile(fresh); // a different state first, so every case really changes the controls
        // The spy starts after the first ShowProfile, so it counts only signals from showing p.
        QSignalSpy changed(&panel, &TProfilePanel::changed);
        panel.ShowProfile(p);
        EXPECT_TRUE(child<QRadioButton>(c.radio)->isChecked());
        if (c.depth > 0 || c.depth < -1)
            EXPECT_EQ(child<QLineEdit>("edLevels")->text(), c.levels);
        // Filling the controls from a profile must not raise changed.
        EXPECT_EQ(changed.count(), 0);
        TTKProfile back;
        panel.CollectProfile(back);
        EXPECT_EQ(back.Depth, c.depth);
        EXPECT_EQ(back.PageLocation, 1);
        EXPECT_EQ(back.ResourceLocation, 2);
    }
}

// Starting at 19, the first of three up clicks gives 20 and the next two stay at 20. rulesChanged
// still fires once per click, so it counts 3. Down from 1 stays at 1.
TEST_F(ProfilePanelTest, LevelsStepBetweenOneAndTwenty) {
    TTKProfile p = defaults();
    p.Depth = 19;
    panel.ShowProfile(p);
    auto* updown = child<QWidget>("updownLevels");
    QSignalSpy rules(&panel, &TProfilePanel::rulesChanged);
    for (int i = 0; i < 3; ++i)
        QTest::mouseClick(updown->findChild<QWidget*>("up"), Qt::LeftButton);
    EXPECT_EQ(child<QLineEdit>("edLevels")->text(), "20");
    EXPECT_EQ(rules.count(), 3);
    p.Depth = 1;
    panel.ShowProfile(p);
    QTest::mouseClick(updown->findChild<QWidget*>("down"), Qt::LeftButton);
    EXPECT_EQ(child<QLineEdit>("edLevels")->text(), "1");
}

TEST_F(ProfilePanelTest, TickingAGroupTicksItsExtensionsAndOneUntickedLeavesItPartly) {
    TTKProfile p = defaults();
    // ".HTM" ticks the ".htm" node, so extensions match regardless of case. HTML is only partly
    // ticked because the group has other extensions too. A non-empty list leaves cbAll clear.
    p.FileTypes = {".HTM", ".html"};
    panel.ShowProfile(p);
    EXPECT_FALSE(child<QCheckBox>("cbAll")->isChecked());
    EXPECT_EQ(TProfilePanel::TickOf(node("HTML")), TProfilePanel::PartlyTicked);
    EXPECT_EQ(TProfilePanel::TickOf(node(".htm")), TProfilePanel::Ticked);
    EXPECT_EQ(TProfilePanel::TickOf(node("Images")), TProfilePanel::Unticked);

    QSignalSpy changed(&panel, &TProfilePanel::changed);
    // A press on the tick image of "Images".
    QTreeWidget* tree = child<QTreeWidget>("tvFileTypes");
    const QRect cell = tree->visualItemRect(node("Images"));
    // A click 8 pixels inside the row's left edge lands on the tick image. It ticks the group and
    // all four of its extensions.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(cell.left() + 8, cell.center().y()));
    EXPECT_EQ(TProfilePanel::TickOf(node("Images")), TProfilePanel::Ticked);
    for (const char* e : {".gif", ".jpg", ".jpeg", ".png"})
        EXPECT_EQ(TProfilePanel::TickOf(node(e)), TProfilePanel::Ticked) << e;
    panel.ToggleTick(node(".jpg"));
    EXPECT_EQ(TProfilePanel::TickOf(node("Images")), TProfilePanel::PartlyTicked);
    // A partly ticked group becomes unticked as a whole.
    panel.ToggleTick(node("HTML"));
    EXPECT_EQ(TProfilePanel::TickOf(node(".htm")), TProfilePanel::Unticked);
    // The click and the two ToggleTick calls raise changed once each.
    EXPECT_EQ(changed.count(), 3);

    TTKProfile back;
    panel.CollectProfile(back);
    // Collected types are the ticked extension nodes in tree order, in lower case.
    EXPECT_EQ(back.FileTypes, (QList<QByteArray>{".gif", ".jpeg", ".png"}));
    // "All" overrides the ticks and disables the tree.
    child<QCheckBox>("cbAll")->setChecked(true);
    EXPECT_FALSE(tree->isEnabled());
    panel.CollectProfile(back);
    // With cbAll checked, the ticks are ignored and an empty list is collected.
    EXPECT_TRUE(back.FileTypes.isEmpty());
}

TEST_F(ProfilePanelTest, ProtectedNodesCannotBeDeletedOthersCanAfterTheQuestion) {
    panel.ShowProfile(defaults());
    QTreeWidget* tree = child<QTreeWidget>("tvFileTypes");
    auto* del = child<QPushButton>("btnDelete");
    // Delete stays disabled on the built-in groups and on several of their extensions. .png is not
    // among them and can be deleted.
    for (const char* kept : {"HTML", ".htm", ".asp", "Images", ".gif", ".jpeg"}) {
        tree->setCurrentItem(node(kept));
        EXPECT_FALSE(del->isEnabled()) << kept;
    }
    tree->setCurrentItem(node(".png"));
    ASSERT_TRUE(del->isEnabled());
    f.messages.answerNext(MessageButton::No);
    // No keeps the store as it was, so the Images string still ends with ".png;".
    del->click();
    EXPECT_EQ(GetGroupExtensions(f.store).value(1), ".gif;.jpg;.jpeg;.png;");
    f.messages.answerNext(MessageButton::Yes);
    del->click();
    // The Yes question is the second one recorded, after the first question answered No.
    EXPECT_EQ(f.messages.texts().value(1), "Are you sure you want to delete the .png file type?");
    EXPECT_EQ(GetGroupExtensions(f.store).value(1), ".gif;.jpg;.jpeg;");
    EXPECT_TRUE(tree->findItems(".png", Qt::MatchExactly | Qt::MatchRecursive).isEmpty());

    tree->setCurrentItem(node("Audio"));
    f.messages.answerNext(MessageButton::Yes);
    del->click();
    EXPECT_EQ(f.messages.texts().last(), "Are you sure you want to delete the Audio file type group?");
    // Deleting a group removes its name from the store together with its node.
    EXPECT_EQ(GetGroupNames(f.store), (QStringList{"HTML", "Images"}));
}

TEST_F(ProfilePanelTest, FileTypeDialogMakesAndRenamesGroupsAndTheTicksSurvive) {
    TTKProfile p = defaults();
    p.FileTypes = {".gif"};
    panel.ShowProfile(p);
    QString caption, shownName, shownData;
    // Installs a runner that records the dialog's caption and the texts it opened with, then types
    // name and data and presses button. Button1 accepts and Button2 cancels.
    auto answer = [&](const QString& name, const QString& data, const char* button) {
        panel.setDialogRunner(AnswerWith<TdlgEditFileType>([=, &caption, &shownName, &shownData](TdlgEditFileType& d) {
            caption = d.windowTitle();
            auto* edName = d.findChild<QLineEdit*>("edFileType");
            auto* edData = d.findChild<QLineEdit*>("edExtensions");
            shownName = edName->text();
            shownData = edData->text();
            edName->setText(name);
            edData->setText(data);
            d.findChild<QPushButton*>(button)->click();
        }));
    };
    answer("Fonts", ".ttf;.otf", "Button1");
    child<QPushButton>("btnNew")->click();
    EXPECT_EQ(caption, "New File Type");
    EXPECT_EQ(GetGroupNames(f.store).last(), "Fonts");
    // The store keeps an extension list with a trailing semicolon after each entry.
    EXPECT_EQ(GetGroupExtensions(f.store).last(), ".ttf;.otf;");
    // A new group's extensions start unticked, and the tick on .gif survives the rebuild of the
    // tree.
    EXPECT_EQ(TProfilePanel::TickOf(node(".otf")), TProfilePanel::Unticked);
    EXPECT_EQ(TProfilePanel::TickOf(node(".gif")), TProfilePanel::Ticked);

    // Edit on an extension edits its group; a new name makes a new group beside the old one.
    child<QTreeWidget>("tvFileTypes")->setCurrentItem(node(".jpg"));
    answer("Pictures", ".gif;.bmp", "Button1");
    child<QPushButton>("btnEdit")->click();
    EXPECT_EQ(caption, "Edit File Type");
    EXPECT_EQ(shownName, "Images");
    EXPECT_EQ(shownData, ".gif;.jpg;.jpeg;.png;");
    // The new name "Pictures" is added after the existing groups, and "Images" stays.
    EXPECT_EQ(GetGroupNames(f.store), (QStringList{"HTML", "Images", "Audio", "Fonts", "Pictures"}));
    EXPECT_EQ(GetGroupExtensions(f.store).last(), ".gif;.bmp;");

    // Cancel changes nothing.
    const QByteArray before = f.store.exportText();
    answer("Other", ".x", "Button2");
    child<QPushButton>("btnNew")->click();
    EXPECT_EQ(f.store.exportText(), before);
}

TEST_F(ProfilePanelTest, FiltersAreAddedWithTheirMarkerAndEditedExactlyAsTyped) {
    panel.ShowProfile(defaults());
    QString label;
    // The OK button starts disabled and is enabled once text is typed.
    panel.setDialogRunner(AnswerWith<TdlgEditURLFilter>([&](TdlgEditURLFilter& d) {
        label = d.findChild<QLabel*>("Label1")->text();
        auto* ok = d.findChild<QPushButton*>("btnOK");
        EXPECT_FALSE(ok->isEnabled());
        QTest::keyClicks(d.findChild<QLineEdit*>("edURLFilter"), "catalog");
        ok->click();
    }));
    QSignalSpy rules(&panel, &TProfilePanel::rulesChanged);
    QSignalSpy changed(&panel, &TProfilePanel::changed);
    // The include menu's second action adds a page-link filter, stored with the "[PL]" prefix. The
    // exclude menu's third action likewise gives "[RL]".
    child<QMenu>("pmiIncFilter")->actions().at(1)->trigger();
    EXPECT_EQ(label, "All PAGE links MUST contain all of the following characters, words or phrases. "
                     "Separate each with a comma.");
    auto* lbInc = child<QListWidget>("lbInc");
    ASSERT_EQ(lbInc->count(), 1);
    EXPECT_EQ(lbInc->item(0)->text(), "[PL]catalog");
    EXPECT_EQ(rules.count(), 1);
    child<QMenu>("pmiExFilter")->actions().at(2)->trigger();
    EXPECT_EQ(label, "All RESOURCE links MUST NOT contain any of the following characters, words or phrases. "
                     "Separate each with a comma.");

    // Edit: the label keeps its first text and the entry takes the text as typed.
    auto* edit = child<QPushButton>("btnIncEdit");
    EXPECT_FALSE(edit->isEnabled());
    lbInc->setCurrentRow(0);
    ASSERT_TRUE(edit->isEnabled());
    panel.setDialogRunner(AnswerWith<TdlgEditURLFilter>([&](TdlgEditURLFilter& d) {
        label = d.findChild<QLabel*>("Label1")->text();
        auto* box = d.findChild<QLineEdit*>("edURLFilter");
        // Edit opens on the entry's full text, prefix included, and stores whatever is typed, so
        // here the prefix is dropped.
        EXPECT_EQ(box->text(), "[PL]catalog");
        box->setText("catalog");
        d.findChild<QPushButton*>("btnOK")->click();
    }));
    edit->click();
    EXPECT_EQ(label, "All links must contain all of the following characters, words or phrases. Separate "
                     "each with a comma.");
    // Three edits each raise changed, but rulesChanged counts only two of them.
    EXPECT_EQ(rules.count(), 2);
    EXPECT_EQ(changed.count(), 3);
    TTKProfile back = defaults();
    panel.CollectProfile(back);
    EXPECT_EQ(back.URLFiltersInclude, (QList<QByteArray>{"catalog"}));
    EXPECT_EQ(back.URLFiltersExclude, (QList<QByteArray>{"[RL]catalog"}));

    // Now no entry of the include list has a marker: Edit does nothing.
    int shown = 0;
    // The count pointer records how often the dialog is shown; an entry without a prefix opens
    // none.
    panel.setDialogRunner(AnswerWith<TdlgEditURLFilter>([](TdlgEditURLFilter&) {}, &shown));
    lbInc->setCurrentRow(0);
    edit->click();
    EXPECT_EQ(shown, 0);
    // Remove clears the selection and the buttons.
    child<QPushButton>("btnIncRemove")->click();
    EXPECT_EQ(lbInc->count(), 0);
    EXPECT_FALSE(edit->isEnabled());
}

// A raw byte above 0x7F inside a filter must round-trip through the panel byte for byte.
TEST_F(ProfilePanelTest, FilterBytesThatAreNoTextSurviveUntouched) {
    TTKProfile p = defaults();
    p.URLFiltersExclude = {QByteArray("[AL]caf\xE9"), "[PL]x"};
    panel.ShowProfile(p);
    TTKProfile back;
    panel.CollectProfile(back);
    EXPECT_EQ(back.URLFiltersExclude, p.URLFiltersExclude);
}

} // namespace
