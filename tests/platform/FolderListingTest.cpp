/*
 * Checks NamesEndingWith, which lists the names in a folder whose ending matches a suffix.
 * Filters, sort flags and letter case are passed through to it. Before each test, the fixture
 * fills a fresh temporary folder with files and one subfolder.
 */
#include "platform/FolderListing.h"

#include "TestFiles.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A folder as users and older versions leave it: endings in either letter case, a folder named
// like a file, a name that only contains the ending.
class FolderListingTest : public ::testing::Test {
protected:
    void SetUp() override {
        // xtkt has the letters of the ending without the dot, and c.tkt.bak has it in the middle;
        // no listing expects either of them.
        for (const char* name : {"b.tkt", "A.TKT", "c.tkt.bak", "notes.txt", "xtkt"})
            ASSERT_TRUE(testfiles::Write(dir.filePath(name), "x"));
        ASSERT_TRUE(QDir(dir.path()).mkdir("folder.tkt"));
    }
    QTemporaryDir dir;
};

TEST_F(FolderListingTest, NamesAreChosenByTheirEndingOnly) {
    struct Case {
        const char16_t* suffix;
        QDir::Filters filters;
        Qt::CaseSensitivity cs;
        QStringList expected;
    } cases[] = {
        {u".tkt", QDir::Files, Qt::CaseInsensitive, {"A.TKT", "b.tkt"}},
        {u".tkt", QDir::Files, Qt::CaseSensitive, {"b.tkt"}},
        {u".tkt",
         QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot,
         Qt::CaseInsensitive,
         {"A.TKT", "b.tkt", "folder.tkt"}},
        {u".dwn", QDir::Files, Qt::CaseInsensitive, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.suffix).toStdString() +
                     (c.cs == Qt::CaseSensitive ? " exact" : ""));
        EXPECT_EQ(NamesEndingWith(QDir(dir.path()), c.suffix, c.filters, QDir::Name | QDir::IgnoreCase, c.cs),
                  c.expected);
    }
}

TEST_F(FolderListingTest, AMissingFolderListsNothing) {
    // A folder that does not exist gives an empty list rather than an error.
    EXPECT_TRUE(NamesEndingWith(QDir(dir.filePath("gone")), u".tkt", QDir::Files).isEmpty());
}

} // namespace
