/*
 * Checks the extension groups that first run installs into the store, and the helpers that read
 * and edit them. Group names and their semicolon-terminated extension lists come back as two
 * parallel lists in stored order. Edits keep that order and form, and a missing key reads as no
 * groups.
 */
#include "engine/EngineFixture.h"

#include "engine/documents/FileTypes.h"

using FileTypesTest = EngineFixture;

TEST_F(FileTypesTest, ShippedGroupsAreInstalledInFileOrderWithTheTwoRequiredOnes) {
    const QStringList names = GetGroupNames(engine->store());
    const QStringList data = GetGroupExtensions(engine->store());
    ASSERT_GE(names.size(), 2);
    // Names and extension lists are parallel, so index i of one belongs to index i of the other.
    ASSERT_EQ(names.size(), data.size());
    EXPECT_EQ(names[0], "HTML");
    EXPECT_EQ(names[1], "Images");
    for (const char* ext : {".htm;", ".html;", ".shtm;", ".shtml;", ".asp;"})
        EXPECT_TRUE(data[0].contains(ext)) << ext;
    EXPECT_TRUE(data[1].startsWith(".gif;.jpg;.jpeg;"));
    // Every list ends with a semicolon and holds only lowercase text, and the edits below keep
    // this form.
    for (const QString& d : data) {
        EXPECT_TRUE(d.endsWith(';')) << d.toStdString();
        EXPECT_EQ(d, d.toLower()) << d.toStdString();
    }
}

TEST_F(FileTypesTest, EditingGroupsKeepsTheirOrderAndForm) {
    SetGroup(engine->store(), "Fonts", ".ttf;.otf");
    EXPECT_EQ(GetGroupNames(engine->store()).back(), "Fonts");
    // A list given without a trailing semicolon is stored with one added.
    EXPECT_EQ(GetGroupExtensions(engine->store()).back(), ".ttf;.otf;");

    // Rewriting a group keeps its place.
    SetGroup(engine->store(), "HTML", ".htm;.html;.shtm;.shtml;.asp;.hta;");
    EXPECT_EQ(GetGroupNames(engine->store()).front(), "HTML");

    // The first occurrence goes, with its ";".
    RemoveExtension(engine->store(), "Fonts", ".ttf");
    EXPECT_EQ(GetGroupExtensions(engine->store()).back(), ".otf;");
    RemoveExtension(engine->store(), "Fonts", ".woff"); // not listed: nothing changes
    EXPECT_EQ(GetGroupExtensions(engine->store()).back(), ".otf;");

    DeleteGroup(engine->store(), "Fonts");
    EXPECT_FALSE(GetGroupNames(engine->store()).contains("Fonts"));
}

TEST_F(FileTypesTest, NoFileTypesKeyGivesNoGroups) {
    engine->store().deleteKey("\\Software\\Quenby\\Tarvik\\File Types");
    EXPECT_TRUE(GetGroupNames(engine->store()).isEmpty());
    EXPECT_TRUE(GetGroupExtensions(engine->store()).isEmpty());
}
