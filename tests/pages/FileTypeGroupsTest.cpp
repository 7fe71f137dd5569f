/*
 * Checks FileTypeGroups, which pairs group names with ";"-ended extension lists and finds the
 * group of an address or a file name by searching those lists in order. IsPage tells whether a
 * group name is the page group.
 */
#include "pages/FileTypeGroups.h"

#include <gtest/gtest.h>

namespace {

class FileTypeGroupsTest : public ::testing::Test {
protected:
    FileTypeGroups groups{{"HTML", "Images", "Archives"},
                          {".htm;.html;.shtm;.shtml;.asp;", ".gif;.jpg;.jpeg;", ".zip;.gz;"}};
};

TEST_F(FileTypeGroupsTest, AddressesByExtensionAndQuery) {
    // An address without an extension counts as HTML.
    EXPECT_EQ(groups.OfURL("http://host/a/"), "HTML");
    EXPECT_EQ(groups.OfURL("http://host/a/readme"), "HTML");
    EXPECT_EQ(groups.OfURL("http://host/a/x.gif"), "Images");
    EXPECT_EQ(groups.OfURL("http://host/a/X.JPEG"), "Images");
    // With a query, the path's extension is ignored: a query naming a listed type picks that
    // group, and any other query counts as HTML.
    EXPECT_EQ(groups.OfURL("http://host/a/x.zip?v=1"), "HTML");
    EXPECT_EQ(groups.OfURL("http://host/a/x.zip?f=gif"), "Images");
    EXPECT_EQ(groups.OfURL("http://host/a/x.htm?f=jpg"), "Images");
    EXPECT_EQ(groups.OfURL("http://host/a/x.gif?id=1"), "HTML");
    // An extension that no group lists gives the empty name, which is not a page.
    EXPECT_EQ(groups.OfURL("http://host/a/x.exe"), "");
    EXPECT_FALSE(FileTypeGroups::IsPage(groups.OfURL("http://host/a/x.exe")));
}

TEST_F(FileTypeGroupsTest, TheFirstGroupHoldingTheExtensionWins) {
    // Groups are searched in order; the data is searched as plain text.
    FileTypeGroups overlap({"Server", "HTML"}, {".asp;.htm;", ".htm;.html;"});
    EXPECT_EQ(overlap.OfURL("http://host/x.htm"), "Server");
    EXPECT_EQ(overlap.OfFile("x.htm"), "Server");
}

// File names get no HTML default for unknown extensions. Only the dot after the last slash or
// backslash counts, and case is ignored.
TEST_F(FileTypeGroupsTest, FilesByExtensionWithoutDefaults) {
    EXPECT_EQ(groups.OfFile("host/a/page.HTML"), "HTML");
    EXPECT_EQ(groups.OfFile("host\\a\\x.tar.gz"), "Archives");
    EXPECT_EQ(groups.OfFile("x.exe"), "");
    // A name without extension looks for ";" alone: the first group with any extension.
    EXPECT_EQ(groups.OfFile("README"), "HTML");
    EXPECT_EQ(groups.OfFile("dir.d/README"), "HTML");
}

TEST(FileTypeGroups, WithoutGroupsEverythingIsAResource) {
    const FileTypeGroups none;
    EXPECT_EQ(none.OfURL("http://host/"), "");
    EXPECT_EQ(none.OfFile("index.htm"), "");
    EXPECT_FALSE(FileTypeGroups::IsPage(none.OfURL("http://host/")));
}

TEST(FileTypeGroups, OnlyTheGroupNamedHTMLIsThePageGroup) {
    EXPECT_TRUE(FileTypeGroups::IsPage("HTML"));
    EXPECT_FALSE(FileTypeGroups::IsPage("html"));
    EXPECT_FALSE(FileTypeGroups::IsPage(""));
    // A name without a matching extension list is dropped, and Append adds a pair afterwards.
    FileTypeGroups mismatched({"HTML", "Images"}, {".htm;"});
    EXPECT_EQ(mismatched.Names(), QStringList{"HTML"});
    mismatched.Append("Images", ".gif;");
    EXPECT_EQ(mismatched.OfURL("http://host/a.gif"), "Images");
}

} // namespace
