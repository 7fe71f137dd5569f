/*
 * Tests TTKProfile's reading and writing of the [Profile] section of INI files. Save writes the
 * keys in kKeyOrder and drops unknown ones. It keeps the file's other sections and puts a damaged
 * file aside as .bak. Load falls back to defaults and cuts list values at 2047 bytes. SaveTo and
 * LoadFrom do the same on an in-memory IniFile. ListNamed and NamedPath map a folder's profile
 * files to names and back.
 */
#include "profiles/TTKProfile.h"

#include "platform/CommaText.h"
#include "platform/IniFile.h"

#include "platform/TestFiles.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The order in which Save writes the keys. After a save, IniFile::keys returns exactly this list,
// with no unknown keys.
const QList<QByteArray> kKeyOrder = {
    "Profile Name",
    "File Types",
    "Page Location",
    "Resource Location",
    "Depth",
    "Aggressive Parser",
    "Convert Followed Links",
    "Convert Unfollowed Links",
    "Use Start Page Title",
    "URL Filters Exclude",
    "URL Filters Include",
    "Page File Size Min",
    "Page File Size Max",
    "Resource File Size Min",
    "Resource File Size Max",
};

class TTKProfileTest : public ::testing::Test {
protected:
    QString path(const char* name = "Site.tkp") const { return dir.filePath(name); }
    // Load needs FilePath set first, so this helper sets the path before it loads.
    TTKProfile loaded(const QString& file) const {
        TTKProfile p;
        p.FilePath = file;
        p.Load();
        return p;
    }
    QTemporaryDir dir;
};

// The defaults expected from a missing file, from empty values and from a damaged file alike.
void ExpectDefaults(const TTKProfile& p) {
    EXPECT_TRUE(p.FileTypes.isEmpty());     // all file types
    EXPECT_EQ(p.PageLocation, 1);           // current site
    EXPECT_EQ(p.ResourceLocation, 2);       // anywhere
    EXPECT_EQ(p.Depth, -1);                 // all levels
    EXPECT_EQ(p.AggressiveParser, 1);       // scripts too
    EXPECT_EQ(p.ConvertFollowedLinks, 1);   // all followed links
    EXPECT_EQ(p.ConvertUnfollowedLinks, 1); // within the current site
    EXPECT_TRUE(p.UseStartPageTitle);
    EXPECT_TRUE(p.URLFiltersExclude.isEmpty());
    EXPECT_TRUE(p.URLFiltersInclude.isEmpty());
    EXPECT_EQ(p.PageFileSizeMin, 0);
    EXPECT_EQ(p.PageFileSizeMax, 0);
    EXPECT_EQ(p.ResourceFileSizeMin, 0);
    EXPECT_EQ(p.ResourceFileSizeMax, 0);
}

TEST_F(TTKProfileTest, OnlyANameReadsWithEveryDefault) {
    ASSERT_TRUE(testfiles::Write(path(), "[Profile]\r\nProfile Name=Only a name\r\n"));
    const TTKProfile p = loaded(path());
    EXPECT_EQ(p.ProfileName, "Only a name");
    ExpectDefaults(p);
}

TEST_F(TTKProfileTest, MissingOrEmptyValuesReadAsDefaults) {
    const TTKProfile missing = loaded(path("missing.tkp"));
    EXPECT_EQ(missing.ProfileName, "");
    ExpectDefaults(missing);
    // Loading a missing file must not create it.
    EXPECT_FALSE(QFile::exists(path("missing.tkp")));

    // Keys present with empty values: lists are empty, numbers take their defaults.
    QByteArray text = "[Profile]\r\n";
    // Writes each known key with an empty value.
    for (const QByteArray& k : kKeyOrder)
        text += k + "=\r\n";
    ASSERT_TRUE(testfiles::Write(path(), text));
    ExpectDefaults(loaded(path()));
}

TEST_F(TTKProfileTest, SaveWritesTheKeysInOrderAndReadsBack) {
    TTKProfile p;
    p.FilePath = path("deep/er/Site.tkp"); // missing folders are created
    // The single non-ASCII byte must appear unchanged in the saved file.
    p.ProfileName = "Caf\xE9 site";
    p.FileTypes = {".htm", ".gif"};
    p.PageLocation = 0;
    p.ResourceLocation = 1;
    p.Depth = 3;
    p.AggressiveParser = 2;
    p.ConvertFollowedLinks = 0;
    p.ConvertUnfollowedLinks = 2;
    p.UseStartPageTitle = false;
    // An item with a blank is saved in quotes, and a list holding one empty item is saved as "",
    // so it reads back as that one item and not as an empty list.
    p.URLFiltersExclude = {"*ads*", "with blank"};
    p.URLFiltersInclude = {""};
    p.PageFileSizeMin = 1;
    p.PageFileSizeMax = 2;
    p.ResourceFileSizeMin = 3;
    p.ResourceFileSizeMax = 2000000000;
    ASSERT_TRUE(p.Save());

    EXPECT_EQ(testfiles::Read(p.FilePath), "[Profile]\r\n"
                                           "Profile Name=Caf\xE9 site\r\n"
                                           "File Types=.htm,.gif\r\n"
                                           "Page Location=0\r\n"
                                           "Resource Location=1\r\n"
                                           "Depth=3\r\n"
                                           "Aggressive Parser=2\r\n"
                                           "Convert Followed Links=0\r\n"
                                           "Convert Unfollowed Links=2\r\n"
                                           "Use Start Page Title=0\r\n"
                                           "URL Filters Exclude=*ads*,\"with blank\"\r\n"
                                           "URL Filters Include=\"\"\r\n"
                                           "Page File Size Min=1\r\n"
                                           "Page File Size Max=2\r\n"
                                           "Resource File Size Min=3\r\n"
                                           "Resource File Size Max=2000000000\r\n");

    const TTKProfile r = loaded(p.FilePath);
    EXPECT_EQ(r.ProfileName, p.ProfileName);
    EXPECT_EQ(r.FileTypes, p.FileTypes);
    EXPECT_EQ(r.PageLocation, 0);
    EXPECT_EQ(r.ResourceLocation, 1);
    EXPECT_EQ(r.Depth, 3);
    EXPECT_EQ(r.AggressiveParser, 2);
    EXPECT_EQ(r.ConvertFollowedLinks, 0);
    EXPECT_EQ(r.ConvertUnfollowedLinks, 2);
    EXPECT_FALSE(r.UseStartPageTitle);
    EXPECT_EQ(r.URLFiltersExclude, p.URLFiltersExclude);
    EXPECT_EQ(r.URLFiltersInclude, QList<QByteArray>({""}));
    EXPECT_EQ(r.ResourceFileSizeMax, 2000000000);
}

TEST_F(TTKProfileTest, SaveOverAnUnorderedFileRestoresTheOrder) {
    // After this save, Unknown is gone, and the lower-case "profile name" has been read as Profile
    // Name.
    ASSERT_TRUE(testfiles::Write(path(), "[Profile]\r\nDepth=2\r\nUnknown=1\r\nprofile name=X\r\n"));
    TTKProfile p = loaded(path());
    ASSERT_TRUE(p.Save());
    IniFile ini(path());
    EXPECT_EQ(ini.keys("Profile"), kKeyOrder);
    EXPECT_EQ(ini.readInteger("Profile", "Depth", 0), 2);
    EXPECT_EQ(ini.readString("Profile", "Profile Name"), "X");
}

TEST_F(TTKProfileTest, FilterWithABlank) {
    TTKProfile p;
    p.FilePath = path();
    p.URLFiltersExclude = {"banner ads"};
    ASSERT_TRUE(p.Save());
    EXPECT_TRUE(testfiles::Read(path()).contains("URL Filters Exclude=\"banner ads\"\r\n"));
    EXPECT_EQ(loaded(path()).URLFiltersExclude, QList<QByteArray>({"banner ads"}));

    // The same text without the quotes is two filters.
    ASSERT_TRUE(testfiles::Write(path(), "[Profile]\r\nURL Filters Exclude=banner ads\r\n"));
    // Without quotes, the blank splits the text into two filters.
    EXPECT_EQ(loaded(path()).URLFiltersExclude, QList<QByteArray>({"banner", "ads"}));
}

TEST_F(TTKProfileTest, ListValuesLongerThan2047AreCut) {
    QList<QByteArray> items;
    // Items 0–9 take 7 bytes, 10–99 take 8 and 100–399 take 9. With 399 commas the joined text is
    // 3889 bytes. The first 2047 bytes hold items 0–214 and the 7 bytes "*item21", so 216 items
    // come back and the last one is partial.
    for (int i = 0; i < 400; ++i)
        items.append("*item" + QByteArray::number(i) + "*");
    const QByteArray stored = JoinCommaText(items);
    ASSERT_GT(stored.size(), 2047);
    // The same cut applies to each of the three list keys.
    for (const char* key : {"File Types", "URL Filters Exclude", "URL Filters Include"}) {
        SCOPED_TRACE(key);
        ASSERT_TRUE(testfiles::Write(path(), "[Profile]\r\n" + QByteArray(key) + "=" + stored + "\r\n"));
        const TTKProfile p = loaded(path());
        const QList<QByteArray>& got = QByteArray(key) == "File Types"            ? p.FileTypes
                                       : QByteArray(key) == "URL Filters Exclude" ? p.URLFiltersExclude
                                                                                  : p.URLFiltersInclude;
        EXPECT_EQ(got, SplitCommaText(stored.left(2047)));
        EXPECT_LT(got.size(), items.size());
        EXPECT_EQ(JoinCommaText(got), stored.left(2047));
    }
}

TEST_F(TTKProfileTest, SaveKeepsOtherSectionsOfTheFile) {
    const QByteArray before = "[Task]\r\n"
                              "Task Name=Mine\r\n"
                              "URL=http://127.0.0.1/\r\n"
                              "\r\n"
                              "[Profile]\r\n"
                              "Profile Name=Old\r\n"
                              "Depth=1\r\n"
                              "\r\n"
                              "[Notes]\r\n"
                              "Text=keep me \xE9\r\n";
    // Three sections with a blank line between them; only the middle one belongs to the profile.
    ASSERT_TRUE(testfiles::Write(path("task.tkt"), before));
    TTKProfile p = loaded(path("task.tkt"));
    p.ProfileName = "New";
    ASSERT_TRUE(p.Save());
    IniFile ini(path("task.tkt"));
    // The other sections, their keys and their bytes stay as they were, and the section order is
    // kept.
    EXPECT_EQ(ini.sections(), QList<QByteArray>({"Task", "Profile", "Notes"}));
    EXPECT_EQ(ini.keys("Task"), QList<QByteArray>({"Task Name", "URL"}));
    EXPECT_EQ(ini.readString("Task", "Task Name"), "Mine");
    EXPECT_EQ(ini.readString("Task", "URL"), "http://127.0.0.1/");
    EXPECT_EQ(ini.readString("Notes", "Text"), "keep me \xE9");
    EXPECT_EQ(ini.keys("Profile"), kKeyOrder);
    EXPECT_EQ(ini.readString("Profile", "Profile Name"), "New");
    EXPECT_EQ(ini.readInteger("Profile", "Depth", 0), 1);
}

TEST_F(TTKProfileTest, SaveOverADamagedFileKeepsIt) {
    // Fifteen bytes with NULs in them, which Load cannot read as a profile.
    const QByteArray damaged("[Profile]\r\n\x00\x00junk", 15);
    ASSERT_TRUE(testfiles::Write(path(), damaged));
    TTKProfile p = loaded(path());
    ExpectDefaults(p);
    p.ProfileName = "Fresh";
    ASSERT_TRUE(p.Save());
    // Before overwriting, Save keeps the unreadable content as a .bak copy.
    EXPECT_EQ(testfiles::Read(path() + ".bak"), damaged);
    EXPECT_EQ(loaded(path()).ProfileName, "Fresh");
}

TEST_F(TTKProfileTest, TaskDocumentRoundTrip) {
    // Task files read and write the profile through one document.
    IniFile ini;
    ini.writeString("Task", "Task Name", "t");
    TTKProfile p;
    p.ProfileName = "Custom";
    p.Depth = 0;
    p.FileTypes = {".zip"};
    // The profile section goes after the existing Task section of the same document.
    p.SaveTo(ini);
    EXPECT_EQ(ini.sections(), QList<QByteArray>({"Task", "Profile"}));
    TTKProfile r;
    r.LoadFrom(ini);
    EXPECT_EQ(r.ProfileName, "Custom");
    EXPECT_EQ(r.Depth, 0);
    EXPECT_EQ(r.FileTypes, QList<QByteArray>({".zip"}));
}

TEST_F(TTKProfileTest, NamedProfiles) {
    const QString folder = dir.filePath("Profiles");
    for (const char* name :
         {"b.tkp", "A.tkp", "c site.tkp", "my.site.tkp", "UPPER.TKP", "notes.txt", "x.tkp.old"})
        ASSERT_TRUE(testfiles::Write(folder + "/" + name, "[Profile]\r\n"));
    ASSERT_TRUE(QDir().mkpath(folder + "/folder.tkp"));
    ASSERT_TRUE(testfiles::Write(folder + "/sub/inner.tkp", "[Profile]\r\n"));

    const QStringList names = TTKProfile::ListNamed(folder);
    // Only files directly in the folder that end in lower-case ".tkp" are listed. UPPER.TKP, the
    // folder named folder.tkp and files in a subfolder are all left out. Names lose only the last
    // extension, as my.site shows, and are sorted without regard to case.
    EXPECT_EQ(names, QStringList({"A", "b", "c site", "my.site"}));
    // Every listed name leads back to its file.
    for (const QString& n : names)
        EXPECT_TRUE(QFileInfo(TTKProfile::NamedPath(folder, n)).isFile()) << qPrintable(n);
    EXPECT_EQ(TTKProfile::NamedPath(folder, "A"), folder + "/A.tkp");
    // A trailing slash on the folder gives no doubled separator.
    EXPECT_EQ(TTKProfile::NamedPath(folder + "/", "A"), folder + "/A.tkp");
    // A folder that does not exist gives an empty list.
    EXPECT_TRUE(TTKProfile::ListNamed(dir.filePath("none")).isEmpty());
}

} // namespace
