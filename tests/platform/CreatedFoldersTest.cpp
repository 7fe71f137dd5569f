#include "platform/CreatedFolders.h"

#include "TestFiles.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(CreatedFoldersTest, KnowsTheFoldersItMadeAndWhatLiesWithinThemOnly) {
    QTemporaryDir dir;
    const QString root = dir.path();
    ASSERT_TRUE(QDir().mkpath(root + "/old/kept"));
    CreatedFolders made;

    // A chain made at once: its top is known, and everything below it.
    ASSERT_TRUE(made.MakePath(root + "/old/new/deeper/leaf/"));
    EXPECT_TRUE(QFileInfo(root + "/old/new/deeper/leaf").isDir());
    // A folder that was there already is no one's making, nor one made by someone else meanwhile.
    ASSERT_TRUE(made.MakePath(root + "/old/kept"));
    struct Case {
        QString folder;
        bool made;
    };
    for (const Case& c : {Case{root + "/old/new", true}, Case{root + "/old/new/deeper/leaf", true},
                          Case{root + "/old/new/deeper/not/yet", true}, Case{root + "/old", false},
                          Case{root + "/old/kept", false}, Case{root + "/old/newer", false},
                          Case{root, false}}) {
        SCOPED_TRACE(c.folder.toStdString());
        EXPECT_EQ(made.Contains(c.folder), c.made);
    }
}

TEST(CreatedFoldersTest, AFolderThatCannotBeMadeFailsAndIsNotKept) {
    QTemporaryDir dir;
    // A file where a parent folder should be.
    ASSERT_TRUE(testfiles::Write(dir.filePath("file"), "in the way"));
    CreatedFolders made;
    EXPECT_FALSE(made.MakePath(dir.filePath("file/sub")));
    EXPECT_FALSE(made.Contains(dir.filePath("file/sub")));
    EXPECT_EQ(testfiles::Read(dir.filePath("file")), "in the way");
}
