/*
 * Checks IniFile, which keeps sections and keys as raw bytes in the order first written. Names
 * match without regard to case, and saves use CRLF line ends. A file that cannot be read as text
 * is marked damaged and reads as empty. Its bytes are copied to a .bak file beside it before the
 * first save overwrites it. The tests also fix how values are cut at 2047 bytes on read and how
 * integers and flags are parsed.
 */
#include "platform/IniFile.h"

#include "TestFiles.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class IniFileTest : public ::testing::Test {
protected:
    // Each test gets its own temporary folder, so paths never clash between tests.
    QString path(const char* name = "doc.tkt") const { return dir.filePath(name); }
    QTemporaryDir dir;
};

TEST_F(IniFileTest, OrderOfSectionsAndKeysIsKept) {
    IniFile ini(path());
    ini.writeString("Task", "Task Name", "t");
    ini.writeString("Profile", "Profile Name", "p");
    ini.writeString("Task", "URL", "http://127.0.0.1/");
    ini.writeString("Task", "Status", "1");
    ini.writeString("Profile", "Depth", "-1");
    // The lower-case names find the existing entry, so the value changes in place and the key
    // keeps its first spelling and position.
    ini.writeString("task", "url", "http://127.0.0.1/x"); // overwrite in place
    ASSERT_TRUE(ini.save());
    // An empty line separates sections, and none follows the last section.
    EXPECT_EQ(testfiles::Read(path()), "[Task]\r\n"
                                       "Task Name=t\r\n"
                                       "URL=http://127.0.0.1/x\r\n"
                                       "Status=1\r\n"
                                       "\r\n"
                                       "[Profile]\r\n"
                                       "Profile Name=p\r\n"
                                       "Depth=-1\r\n");
    IniFile reread(path());
    EXPECT_EQ(reread.sections(), QList<QByteArray>({"Task", "Profile"}));
    EXPECT_EQ(reread.keys("TASK"), QList<QByteArray>({"Task Name", "URL", "Status"}));
    EXPECT_EQ(reread.keys("profile"), QList<QByteArray>({"Profile Name", "Depth"}));
}

TEST_F(IniFileTest, NamesCompareWithoutCase) {
    IniFile ini;
    ini.parse("[Task]\r\nTask Name=abc\r\n[PROFILE]\r\nfile types=.gif\r\n");
    EXPECT_EQ(ini.readString("task", "TASK NAME"), "abc");
    EXPECT_EQ(ini.readString("Profile", "File Types"), ".gif");
    EXPECT_TRUE(ini.hasSection("profile"));
    EXPECT_TRUE(ini.hasKey("TASK", "task name"));
    EXPECT_FALSE(ini.hasKey("Task", "URL"));
    // Non-ASCII names: the same bytes find the entry.
    ini.writeString("Task", "Cl\xE9", "v");
    EXPECT_EQ(ini.readString("task", "Cl\xE9"), "v");
    // Deleting by an upper-case name removes the entry written in mixed case.
    ini.deleteKey("TASK", "TASK NAME");
    EXPECT_FALSE(ini.hasKey("Task", "Task Name"));
    ini.eraseSection("PROFILE");
    EXPECT_EQ(ini.sections(), QList<QByteArray>({"Task"}));
}

TEST_F(IniFileTest, ValuesAreBytes) {
    // Every byte from 0x80 to 0xFF must be written and read back unchanged, with no encoding step.
    QByteArray high;
    for (int c = 0x80; c <= 0xFF; ++c)
        high += char(c);
    IniFile ini(path());
    ini.writeString("Task", "High", high);
    ini.writeString("Task", "Windows-1252", "Caf\xE9 \x80 \x93quoted\x94 \xB6");
    ini.writeString("Task", "Name \xC4\xD6", "x");
    ASSERT_TRUE(ini.save());
    EXPECT_TRUE(testfiles::Read(path()).contains("High=" + high + "\r\n"));
    IniFile reread(path());
    EXPECT_EQ(reread.readString("Task", "High"), high);
    EXPECT_EQ(reread.readString("Task", "Windows-1252"), "Caf\xE9 \x80 \x93quoted\x94 \xB6");
    EXPECT_EQ(reread.keys("Task").last(), "Name \xC4\xD6");
}

TEST_F(IniFileTest, LineEndingsAndLayout) {
    struct Case {
        const char* name;
        QByteArray text;
    } cases[] = {
        {"CRLF", "[Task]\r\nURL=http://a/\r\nStatus=2\r\n"},
        {"LF", "[Task]\nURL=http://a/\nStatus=2\n"},
        {"no final line break", "[Task]\r\nURL=http://a/\r\nStatus=2"},
        {"blanks and comments",
         "; comment\r\n\r\n  [Task]  \r\n ; note\r\n  URL = http://a/  \r\n\tStatus=2\t\r\n"},
        {"UTF-8 mark", "\xEF\xBB\xBF[Task]\r\nURL=http://a/\r\nStatus=2\r\n"},
        {"keys before any section are ignored", "Lost=1\r\n[Task]\r\nURL=http://a/\r\nStatus=2\r\n"},
    };
    // Each layout must give the same two keys and values. Blanks around names and values are
    // trimmed, lines starting with ; are skipped, and the UTF-8 mark is dropped.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(testfiles::Write(path(), c.text));
        IniFile ini(path());
        EXPECT_TRUE(ini.exists());
        EXPECT_FALSE(ini.damaged());
        EXPECT_EQ(ini.sections(), QList<QByteArray>({"Task"}));
        EXPECT_EQ(ini.keys("Task"), QList<QByteArray>({"URL", "Status"}));
        EXPECT_EQ(ini.readString("Task", "URL"), "http://a/");
        EXPECT_EQ(ini.readInteger("Task", "Status", 0), 2);
    }
}

TEST_F(IniFileTest, RepeatedEntries) {
    IniFile ini;
    // Within a section, the first of a repeated key wins. A section repeated in another case
    // merges into the first, so B is found and the section list does not repeat it.
    ini.parse("[Task]\r\nURL=first\r\nurl=second\r\n[Other]\r\nA=1\r\n[TASK]\r\nURL=third\r\nB=2\r\n");
    EXPECT_EQ(ini.readString("Task", "URL"), "first");
    EXPECT_EQ(ini.readString("Task", "B"), "2");
    EXPECT_EQ(ini.sections(), QList<QByteArray>({"Task", "Other"}));
}

TEST_F(IniFileTest, ValueHoldingEqualsAndSemicolon) {
    IniFile ini(path());
    ini.writeString("Task", "URL", "http://a/b?x=1;y=2");
    ini.writeString("Task", "Empty", "");
    ASSERT_TRUE(ini.save());
    IniFile reread(path());
    EXPECT_EQ(reread.readString("Task", "URL"), "http://a/b?x=1;y=2");
    EXPECT_TRUE(reread.hasKey("Task", "Empty"));
    EXPECT_EQ(reread.readString("Task", "Empty", "def"), "");
    EXPECT_EQ(reread.readString("Task", "Missing", "def"), "def");
}

TEST_F(IniFileTest, LineBreaksInAValueCannotAddEntries) {
    IniFile ini(path());
    // The reread shows a single section and key, so the [Evil] and Status text inside the value
    // never becomes an entry of its own.
    ini.writeString("Task", "Comment", "one\r\n[Evil]\r\nStatus=2\nx");
    ASSERT_TRUE(ini.save());
    IniFile reread(path());
    EXPECT_EQ(reread.sections(), QList<QByteArray>({"Task"}));
    EXPECT_EQ(reread.keys("Task"), QList<QByteArray>({"Comment"}));
}

TEST_F(IniFileTest, ValuesAreCutAt2047OnRead) {
    struct Case {
        int length;
        int expected;
    } cases[] = {{2046, 2046}, {2047, 2047}, {2048, 2047}, {10000, 2047}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        QByteArray value;
        for (int i = 0; i < c.length; ++i)
            value += char('a' + i % 26);
        IniFile ini(path());
        ini.writeString("Task", "Comment", value);
        ASSERT_TRUE(ini.save());
        // The file holds the whole value; reading cuts it.
        EXPECT_TRUE(testfiles::Read(path()).contains(value));
        IniFile reread(path());
        EXPECT_EQ(reread.readString("Task", "Comment"), value.left(c.expected));
    }
    // Numbers are read from the cut text too.
    IniFile ini;
    ini.parse("[Task]\r\nStatus=" + QByteArray(2046, ' ') + "12\r\n");
    EXPECT_EQ(ini.readInteger("Task", "Status", 0), 12); // leading blanks are trimmed first
    // 2046 zeros and 12 make 2048 bytes; the cut keeps 2047 of them, ending in 1, which reads as
    // 1.
    ini.parse("[Task]\r\nStatus=" + QByteArray(2046, '0') + "12\r\n");
    EXPECT_EQ(ini.readInteger("Task", "Status", -5), 1); // "000...01": the "2" is past the limit
}

TEST_F(IniFileTest, IntegersAndFlags) {
    IniFile ini;
    // Decimal with a sign or blanks reads, and $ and 0x mark hexadecimal ($1F is 31, 0x10 is 16).
    // Trailing letters, an empty value, a value beyond int and a missing key all give the default.
    ini.parse("[S]\r\n"
              "a=42\r\nb=-1\r\nc= 7 \r\nd=$1F\r\ne=0x10\r\nf=12abc\r\ng=\r\nh=99999999999\r\n"
              "t=1\r\nu=0\r\nv=2\r\nw=yes\r\n");
    struct Case {
        const char* key;
        int expected;
    } ints[] = {{"a", 42}, {"b", -1}, {"c", 7},  {"d", 31},      {"e", 16},
                {"f", -9}, {"g", -9}, {"h", -9}, {"missing", -9}};
    for (const Case& c : ints)
        EXPECT_EQ(ini.readInteger("S", c.key, -9), c.expected) << c.key;
    // readInt64 reads a value that readInteger rejects as too large.
    EXPECT_EQ(ini.readInt64("S", "h", 0), 99999999999LL);
    EXPECT_TRUE(ini.readBool("S", "t", false));
    EXPECT_FALSE(ini.readBool("S", "u", true));
    // 2 reads as true, so 1 is not the only true value.
    EXPECT_TRUE(ini.readBool("S", "v", false));
    EXPECT_TRUE(ini.readBool("S", "w", true)); // unreadable: the default
    EXPECT_FALSE(ini.readBool("S", "w", false));

    IniFile out;
    out.writeInteger("S", "n", -2147483648LL);
    out.writeInteger("S", "big", 5000000000LL);
    out.writeBool("S", "f", true);
    // writeInteger takes 64-bit values, and a true flag is written as 1.
    EXPECT_EQ(out.serialize(), "[S]\r\nn=-2147483648\r\nbig=5000000000\r\nf=1\r\n");
}

// A missing path gives an empty, sound file that is not created on disk.
TEST_F(IniFileTest, MissingFileIsEmptyAndNotDamaged) {
    IniFile ini(path("missing.tkt"));
    EXPECT_FALSE(ini.exists());
    EXPECT_FALSE(ini.damaged());
    EXPECT_TRUE(ini.sections().isEmpty());
    EXPECT_FALSE(QFile::exists(path("missing.tkt")));
}

TEST_F(IniFileTest, DamagedFileReadsEmptyAndIsKeptOnSave) {
    // 34 bytes, including four NUL bytes. The NULs make the whole file damaged, so even the
    // readable Task section is ignored.
    const QByteArray damaged("[Task]\r\nURL=http://a/\r\n\x00\x00\x00\x00garbage", 34);
    ASSERT_TRUE(testfiles::Write(path(), damaged));
    IniFile ini;
    ini.setPath(path());
    EXPECT_FALSE(ini.load());
    EXPECT_TRUE(ini.damaged());
    EXPECT_TRUE(ini.sections().isEmpty());
    EXPECT_EQ(ini.readString("Task", "URL", "none"), "none");
    // Loading alone makes no copy; the copy is taken on save.
    EXPECT_FALSE(QFile::exists(path() + ".bak"));

    ini.writeString("Task", "URL", "http://b/");
    ASSERT_TRUE(ini.save());
    EXPECT_FALSE(ini.damaged());
    // The first save after damage copies the old bytes to .bak before writing, and it clears
    // damaged().
    EXPECT_EQ(testfiles::Read(path() + ".bak"), damaged);
    EXPECT_EQ(testfiles::Read(path()), "[Task]\r\nURL=http://b/\r\n");

    // A later save of the now sound file leaves the copy alone.
    ini.writeString("Task", "URL", "http://c/");
    ASSERT_TRUE(ini.save());
    EXPECT_EQ(testfiles::Read(path() + ".bak"), damaged);
}

TEST_F(IniFileTest, DamagedFileIsNotOverwrittenWhenItsCopyFails) {
    const QByteArray damaged("[Task]\0\0", 8);
    ASSERT_TRUE(testfiles::Write(path(), damaged));
    // A folder at the .bak path makes the copy fail. The save then returns false with an error and
    // leaves the damaged file untouched.
    ASSERT_TRUE(testfiles::Write(path() + ".bak/inside", "x"));
    IniFile ini(path());
    ini.writeString("Task", "URL", "x");
    QString error;
    EXPECT_FALSE(ini.save(&error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(testfiles::Read(path()), damaged);
}

TEST_F(IniFileTest, Utf16FileCountsAsDamaged) {
    // Starts with a UTF-16 byte order mark and holds NUL bytes, so it counts as damaged and is
    // backed up like any other damaged file.
    const QByteArray utf16("\xFF\xFE[\0T\0]\0\r\0\n\0", 12);
    ASSERT_TRUE(testfiles::Write(path(), utf16));
    IniFile ini(path());
    EXPECT_TRUE(ini.damaged());
    ini.writeString("T", "k", "v");
    ASSERT_TRUE(ini.save());
    EXPECT_EQ(testfiles::Read(path() + ".bak"), utf16);
}

TEST_F(IniFileTest, SaveFailureIsReported) {
    // A file stands where the target's parent folder should be, so the save cannot write and must
    // say why.
    ASSERT_TRUE(testfiles::Write(path("blocker"), "x"));
    IniFile ini(dir.filePath("blocker/doc.tkt"));
    ini.writeString("Task", "URL", "x");
    QString error;
    EXPECT_FALSE(ini.save(&error));
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
