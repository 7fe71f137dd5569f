/*
 * Checks what the engine does on start when the home folder is new, already installed, laid out
 * the old way, or missing its import data. Installation writes the product version, imports the
 * file-type groups, creates the working folders and provides the shipped profiles. installedNow
 * reports whether that installation ran on this start.
 */
#include "engine/EngineFixture.h"

#include "engine/documents/FileTypes.h"
#include "engine/documents/FirstRunInstallation.h"
#include "engine/documents/RegistryKeys.h"
#include "profiles/TTKProfile.h"
#include "platform/RegistryValues.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Missing parent folders are created first, so tests can write into subfolders that do not exist
// yet; a failed ASSERT ends only this helper, not the calling test.
void WriteFile(const QString& path, const QByteArray& data) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

} // namespace

using FirstRunTest = EngineFixture;

TEST_F(FirstRunTest, FreshHomeIsInstalled) {
    EXPECT_TRUE(engine->installedNow());
    EXPECT_EQ(ReadRegValue(engine->store(), kRegProductKey, "Version", ""), "2.50");
    EXPECT_EQ(GetGroupNames(engine->store()).value(0), "HTML");
    EXPECT_TRUE(QFileInfo(home() + "Downloads").isDir());
    EXPECT_TRUE(QFileInfo(home() + "Skins/Default").isDir());
    EXPECT_TRUE(QFileInfo(home() + "Tasks/General").isDir());
    const QStringList profiles = TTKProfile::ListNamed(app().ProfilesFolder);
    EXPECT_TRUE(profiles.contains("Whole Site"));
    EXPECT_TRUE(profiles.contains("This Page Only"));

    // The shipped profiles read as what their names promise.
    TTKProfile one;
    one.FilePath = TTKProfile::NamedPath(app().ProfilesFolder, "This Page Only");
    one.Load();
    EXPECT_EQ(one.ProfileName, "This Page Only");
    EXPECT_EQ(one.Depth, 0);
    TTKProfile dir;
    dir.FilePath = TTKProfile::NamedPath(app().ProfilesFolder, "Current Directory");
    dir.Load();
    EXPECT_EQ(dir.PageLocation, 0);
}

TEST_F(FirstRunTest, InstalledHomeIsLeftAloneButAMissingSkinsFolderRepeatsIt) {
    // A user's change to a shipped profile and to the groups survives later starts.
    WriteFile(app().ProfilesFolder + "Whole Site.tkp", "[Profile]\r\nProfile Name=Mine\r\n");
    // Removing a group shows whether the import ran again, because a rerun would bring the group
    // back.
    engine->store().deleteValue(kRegFileTypesKey, "Audio");
    StartEngine();
    EXPECT_FALSE(engine->installedNow());
    EXPECT_FALSE(GetGroupNames(engine->store()).contains("Audio"));

    // A missing Skins folder makes the next start install again, which re-imports the groups but
    // still keeps the user's edited profile.
    QDir(home() + "Skins").removeRecursively();
    StartEngine();
    EXPECT_TRUE(engine->installedNow());
    EXPECT_TRUE(QFileInfo(home() + "Skins/Default").isDir());
    EXPECT_TRUE(GetGroupNames(engine->store()).contains("Audio")); // the import runs again
    TTKProfile p;
    p.FilePath = app().ProfilesFolder + "Whole Site.tkp";
    p.Load();
    EXPECT_EQ(p.ProfileName, "Mine"); // never overwritten
}

TEST_F(FirstRunTest, TasksOfTheOldLayoutMoveIntoGeneral) {
    // With the stored version gone, the next start installs again and moves loose task files in
    // the Tasks folder into General, while files already in a category subfolder stay put.
    engine->store().deleteValue(kRegProductKey, "Version");
    WriteFile(app().TasksFolder + "Site.tkt", "[Task]\r\nTask Name=Site\r\n");
    WriteFile(app().TasksFolder + "Site.dwn", "queue");
    WriteFile(app().TasksFolder + "Work/Kept.tkt", "[Task]\r\n");
    StartEngine();
    EXPECT_TRUE(engine->installedNow());
    EXPECT_FALSE(QFile::exists(app().TasksFolder + "Site.tkt"));
    EXPECT_TRUE(QFile::exists(app().TasksFolder + "General/Site.tkt"));
    EXPECT_TRUE(QFile::exists(app().TasksFolder + "General/Site.dwn"));
    EXPECT_TRUE(QFile::exists(app().TasksFolder + "Work/Kept.tkt"));
}

TEST_F(FirstRunTest, MissingImportFileLeavesNoGroupsAndNoError) {
    // The shared engine is released and a bare context is built over a fresh home with an empty
    // data folder, so installation finds no import file yet must still count as installed, add no
    // groups and show no message.
    engine.reset();
    QTemporaryDir emptyData;
    EngineContext::Options options;
    options.folders = AppFolders::under(root.path() + "/other", emptyData.path());
    options.messages = &messages;
    options.clock = &clock;
    EngineContext bare(options);
    EXPECT_TRUE(bare.installedNow());
    EXPECT_TRUE(GetGroupNames(bare.store()).isEmpty());
    EXPECT_TRUE(messages.shown().isEmpty());
}
