/*
 * Checks the registry store, which keeps keys and typed values in one text file in the registry
 * export format, while several store objects, threads or processes read and write it. Each test
 * works on a file in a fresh temporary folder. The tests show that names compare without regard to
 * letter case, that value order is kept in the file, and that every read sees the current file,
 * including hand edits. They also show that imports are applied whole or not at all, and that a
 * damaged file is copied to a ".bak" file before the first write replaces it.
 */
#include "platform/RegistryStore.h"

#include "platform/AppFolders.h"

#include "TestFiles.h"

#include <QDateTime>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Type = RegistryStore::Value::Type;
// Key paths use backslashes. The store also accepts them without the leading backslash or with a
// root-key prefix.
const QString kSettings = QStringLiteral("\\Software\\Quenby\\Tarvik\\Settings");
const QString kTypes = QStringLiteral("\\Software\\Quenby\\Tarvik\\File Types");

// Each test gets its own temporary folder, which is removed with the fixture, so no store file is
// carried between tests.
class RegistryStoreTest : public ::testing::Test {
protected:
    QString storePath() const { return dir.filePath("settings.reg"); }
    QTemporaryDir dir;
};

// valueNames() lists values in the order they were first written. Rewriting a value, even under
// another letter case or as another type, leaves its place and first spelling unchanged. Deleting
// a value and writing it again moves it to the end.
TEST_F(RegistryStoreTest, ValuesEnumerateInFirstWrittenOrder) {
    RegistryStore store(storePath());
    ASSERT_TRUE(store.setString(kTypes, "HTML", ".htm;"));
    ASSERT_TRUE(store.setString(kTypes, "Images", ".gif;"));
    ASSERT_TRUE(store.setDword(kTypes, "Count", 3));
    ASSERT_TRUE(store.setString(kTypes, "Audio", ".mp3;"));
    EXPECT_EQ(store.valueNames(kTypes), QStringList({"HTML", "Images", "Count", "Audio"}));

    // Rewriting keeps the place, even under another letter case and another type.
    ASSERT_TRUE(store.setString(kTypes, "images", ".gif;.jpg;"));
    ASSERT_TRUE(store.setString(kTypes, "COUNT", "three"));
    EXPECT_EQ(store.valueNames(kTypes), QStringList({"HTML", "Images", "Count", "Audio"}));

    // Deleted and written again: last.
    ASSERT_TRUE(store.deleteValue(kTypes, "HTML"));
    ASSERT_TRUE(store.setString(kTypes, "HTML", ".htm;.html;"));
    EXPECT_EQ(store.valueNames(kTypes), QStringList({"Images", "Count", "Audio", "HTML"}));

    // The order lives in the file, not only in this object.
    RegistryStore reopened(storePath());
    EXPECT_EQ(reopened.valueNames(kTypes), QStringList({"Images", "Count", "Audio", "HTML"}));
    EXPECT_EQ(reopened.value(kTypes, "images")->text, ".gif;.jpg;");
}

// The writing object is destroyed at the end of the inner block, so the checks read everything
// back through a new object.
TEST_F(RegistryStoreTest, TypesSurviveReopening) {
    {
        RegistryStore store(storePath());
        ASSERT_TRUE(store.setDword(kSettings, "Connections", 10));
        // The largest 32-bit value checks that a dword is stored as unsigned, with no sign or
        // width loss.
        ASSERT_TRUE(store.setDword(kSettings, "Max", 0xFFFFFFFFu));
        // A string made only of digits must come back as a String, not be read as a number.
        ASSERT_TRUE(store.setString(kSettings, "Proxy Port", "8080")); // digits, but a string
        // An empty string must still be present and distinguishable from a missing value.
        ASSERT_TRUE(store.setString(kSettings, "Empty", ""));
        ASSERT_TRUE(store.setString(kSettings, "Latin", QString::fromUtf8("Caf\xC3\xA9 \xE2\x82\xAC")));
    }
    RegistryStore store(storePath());
    struct Case {
        const char* name;
        Type type;
        quint32 dword;
        QString text;
    } cases[] = {
        {"Connections", Type::Dword, 10, {}},
        {"Max", Type::Dword, 0xFFFFFFFFu, {}},
        {"Proxy Port", Type::String, 0, "8080"},
        {"Empty", Type::String, 0, ""},
        {"Latin", Type::String, 0, QString::fromUtf8("Caf\xC3\xA9 \xE2\x82\xAC")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto v = store.value(kSettings, c.name);
        ASSERT_TRUE(v.has_value());
        EXPECT_EQ(v->type, c.type);
        if (c.type == Type::Dword)
            EXPECT_EQ(v->dword, c.dword);
        else
            EXPECT_EQ(v->text, c.text);
    }
}

// Key paths and value names match without regard to case at every level, with or without the
// leading backslash or the root-key prefix.
TEST_F(RegistryStoreTest, NamesCompareWithoutCase) {
    RegistryStore store(storePath());
    ASSERT_TRUE(store.setDword("\\Software\\Quenby\\Tarvik\\Settings", "Beep On Completion", 1));
    EXPECT_TRUE(store.keyExists("\\SOFTWARE\\quenby\\TARVIK\\settings"));
    EXPECT_TRUE(store.keyExists("software\\quenby\\tarvik")); // leading backslash optional
    EXPECT_TRUE(store.keyExists("HKEY_CURRENT_USER\\Software\\Quenby"));
    ASSERT_TRUE(store.value("\\software\\QUENBY\\tarvik\\Settings", "beep on completion"));
    EXPECT_EQ(store.value("\\software\\QUENBY\\tarvik\\Settings", "BEEP ON COMPLETION")->dword, 1u);
    // Writing under another case changes the one value, keeping its first spelling.
    ASSERT_TRUE(store.setDword("\\SOFTWARE\\QUENBY\\TARVIK\\SETTINGS", "BEEP ON COMPLETION", 0));
    EXPECT_EQ(store.valueNames(kSettings), QStringList({"Beep On Completion"}));
    EXPECT_EQ(store.subKeys("\\Software\\Quenby\\Tarvik"), QStringList({"Settings"}));
}

// subKeys() returns only the direct children of a key. The sibling "TarvikOther" checks that
// deleting "Tarvik" matches whole path parts, not a shared start of the name.
TEST_F(RegistryStoreTest, SubKeysAndDeleteKey) {
    RegistryStore store(storePath());
    ASSERT_TRUE(store.setString("\\Software\\Quenby\\Tarvik", "Version", "2.50"));
    ASSERT_TRUE(store.setString("\\Software\\Quenby\\Tarvik\\Recent URLs", "URL1", "http://a/"));
    ASSERT_TRUE(store.setString("\\Software\\Quenby\\Tarvik\\Recent ZIP files", "File1", "/x.zip"));
    ASSERT_TRUE(store.setDword("\\Software\\Quenby\\Tarvik\\Settings\\FormTarvik", "Left", 5));
    ASSERT_TRUE(store.setDword("\\Software\\Quenby\\TarvikOther", "X", 1)); // a sibling with the same start

    EXPECT_EQ(store.subKeys("\\Software\\Quenby\\Tarvik"),
              QStringList({"Recent URLs", "Recent ZIP files", "Settings"}));
    EXPECT_EQ(store.subKeys("\\Software\\Quenby"), QStringList({"Tarvik", "TarvikOther"}));
    EXPECT_TRUE(store.subKeys("\\Software\\Nobody").isEmpty());

    // Deleting a key also removes every key and value below it.
    ASSERT_TRUE(store.deleteKey("\\software\\quenby\\tarvik\\SETTINGS"));
    EXPECT_FALSE(store.keyExists("\\Software\\Quenby\\Tarvik\\Settings"));
    EXPECT_FALSE(store.keyExists("\\Software\\Quenby\\Tarvik\\Settings\\FormTarvik"));
    EXPECT_FALSE(store.value("\\Software\\Quenby\\Tarvik\\Settings\\FormTarvik", "Left"));

    ASSERT_TRUE(store.deleteKey("\\Software\\Quenby\\Tarvik"));
    EXPECT_FALSE(store.keyExists("\\Software\\Quenby\\Tarvik\\Recent URLs"));
    EXPECT_TRUE(store.keyExists("\\Software\\Quenby\\TarvikOther")); // not below the deleted key
    EXPECT_EQ(store.value("\\Software\\Quenby\\TarvikOther", "X")->dword, 1u);
    // Deleting a key that no longer exists returns false.
    EXPECT_FALSE(store.deleteKey("\\Software\\Quenby\\Tarvik")); // already gone

    RegistryStore reopened(storePath());
    EXPECT_EQ(reopened.subKeys("\\Software\\Quenby"), QStringList({"TarvikOther"}));
}

// A key whose only value was deleted stays in the file as an empty key.
TEST_F(RegistryStoreTest, EmptyKeyIsKept) {
    RegistryStore store(storePath());
    ASSERT_TRUE(store.setDword("\\A\\B", "x", 1));
    ASSERT_TRUE(store.deleteValue("\\A\\B", "x"));
    RegistryStore reopened(storePath());
    EXPECT_TRUE(reopened.keyExists("\\A\\B"));
    EXPECT_TRUE(reopened.values("\\A\\B").isEmpty());
}

// The results of writing to the root are not checked. The test only requires that such writes do
// not stop the file from being read again.
TEST_F(RegistryStoreTest, ValuesOnTheRootKeyCannotDamageTheStore) {
    RegistryStore store(storePath());
    ASSERT_TRUE(store.setDword(kSettings, "Connections", 4));
    store.setString("\\", "Stray", "x");
    store.setDword("HKEY_CURRENT_USER", "Stray", 1);
    // Whatever became of the stray values, the next start must still read the settings.
    RegistryStore reopened(storePath());
    ASSERT_TRUE(reopened.value(kSettings, "Connections"));
    EXPECT_EQ(reopened.value(kSettings, "Connections")->dword, 4u);
}

// Quotes, backslashes, line breaks, tabs and the format's own punctuation must be escaped when
// written and restored when read, both in values and in names. "Before" checks that the file as a
// whole still parses after these are written.
TEST_F(RegistryStoreTest, TextWithSpecialCharactersSurvivesReopening) {
    const QString texts[] = {
        "C:\\Program Files\\Tarvik\\",
        "say \"hi\" \\\" done",
        "line one\r\nline two",
        "trailing newline\n",
        "tab\there",
        "=;[]@",
        "\\",
    };
    {
        RegistryStore store(storePath());
        ASSERT_TRUE(store.setDword(kSettings, "Before", 7));
        int n = 0;
        for (const QString& t : texts)
            ASSERT_TRUE(store.setString(kSettings, QStringLiteral("T%1").arg(n++), t));
        ASSERT_TRUE(store.setString(kSettings, "name with \"quotes\" and \\", "v"));
    }
    RegistryStore store(storePath());
    ASSERT_TRUE(store.value(kSettings, "Before")) << "the store file no longer reads";
    int n = 0;
    for (const QString& t : texts) {
        const auto v = store.value(kSettings, QStringLiteral("T%1").arg(n++));
        ASSERT_TRUE(v) << qPrintable(t);
        EXPECT_EQ(v->type, Type::String);
        EXPECT_EQ(v->text, t);
    }
    // The file is still an import file that gives back the same values.
    RegistryStore copy(dir.filePath("copy.reg"));
    ASSERT_TRUE(copy.importText(testfiles::Read(storePath())));
    EXPECT_EQ(copy.exportText(), store.exportText());
    ASSERT_TRUE(store.value(kSettings, "name with \"quotes\" and \\"));
    EXPECT_EQ(store.value(kSettings, "name with \"quotes\" and \\")->text, "v");
}

// hex(1) data that forms a whole UTF-16 text, as the continued "Skin" line does, is read as a
// String. "Odd" has three bytes, an odd count, so it is kept as written with type Other.
TEST_F(RegistryStoreTest, RawStringValuesReadAsText) {
    RegistryStore store(storePath());
    ASSERT_TRUE(store.importText("Windows Registry Editor Version 5.00\r\n"
                                 "[HKEY_CURRENT_USER\\Software\\Quenby\\Tarvik\\Settings]\r\n"
                                 "\"Skin\"=hex(1):42,00,6c,00,\\\r\n"
                                 "  75,00,65,00,00,00\r\n"
                                 "\"Odd\"=hex(1):42,00,6c\r\n"));
    const auto skin = store.value(kSettings, "Skin");
    ASSERT_TRUE(skin);
    EXPECT_EQ(skin->type, Type::String);
    EXPECT_EQ(skin->text, "Blue");
    // Not a whole UTF-16 text: kept as it was written.
    EXPECT_EQ(store.value(kSettings, "Odd")->type, Type::Other);
    EXPECT_EQ(store.value(kSettings, "Odd")->raw, "hex(1):42,00,6c");
}

// Two objects on one file: each read by one must see the last write made by the other. The loop
// writes values of equal size in quick succession, so file size and time alone cannot reveal a
// change.
TEST_F(RegistryStoreTest, ChangeByAnotherStoreObjectIsSeenAtNextRead) {
    RegistryStore a(storePath());
    RegistryStore b(storePath());
    ASSERT_TRUE(a.setDword(kSettings, "Connections", 10));
    EXPECT_EQ(b.value(kSettings, "Connections")->dword, 10u);
    // Quick successive writes of the same size by the other object.
    for (quint32 n = 11; n < 16; ++n) {
        ASSERT_TRUE(b.setDword(kSettings, "Connections", n));
        ASSERT_TRUE(a.value(kSettings, "Connections"));
        EXPECT_EQ(a.value(kSettings, "Connections")->dword, n);
    }
    ASSERT_TRUE(b.setString(kSettings, "Skin", "Blue"));
    EXPECT_EQ(a.valueNames(kSettings), QStringList({"Connections", "Skin"}));
    // A write through the first object merges with what the other wrote.
    ASSERT_TRUE(a.setDword(kSettings, "Priority", 5));
    EXPECT_EQ(b.valueNames(kSettings), QStringList({"Connections", "Skin", "Priority"}));
    ASSERT_TRUE(b.deleteKey(kSettings));
    EXPECT_FALSE(a.keyExists(kSettings));
}

// The first edit keeps the same file, size and modification time, so a read cache keyed on inode,
// size and time would still hold the old value. The read must still return 11.
TEST_F(RegistryStoreTest, HandEditIsSeenAtNextRead) {
    RegistryStore store(storePath());
    ASSERT_TRUE(store.setDword(kSettings, "Connections", 10));
    ASSERT_EQ(store.value(kSettings, "Connections")->dword, 10u);

    // Edited in place (same file, same size), within the clock tick of the last write: the
    // modification time is set back to what it was, as a coarse file-system clock would leave it.
    const QByteArray native = QFile::encodeName(storePath());
    struct stat before {};
    ASSERT_EQ(::stat(native.constData(), &before), 0);
    QByteArray text = testfiles::Read(storePath());
    ASSERT_TRUE(text.contains("dword:0000000a"));
    text.replace("dword:0000000a", "dword:0000000b");
    {
        QFile f(storePath());
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_EQ(f.write(text), text.size());
    }
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, native.constData(), times, 0), 0);
    struct stat after {};
    ASSERT_EQ(::stat(native.constData(), &after), 0);
    ASSERT_EQ(after.st_ino, before.st_ino);
    ASSERT_EQ(after.st_size, before.st_size);
    EXPECT_EQ(store.value(kSettings, "Connections")->dword, 11u);

    // An edit that changes the size, made by hand with a text editor.
    text.replace("dword:0000000b", "dword:0000000c\r\n\"Skin\"=\"Green\"");
    ASSERT_TRUE(testfiles::Write(storePath(), text));
    EXPECT_EQ(store.value(kSettings, "Connections")->dword, 12u);
    EXPECT_EQ(store.value(kSettings, "Skin")->text, "Green");

    // The file removed by hand: everything reads as absent.
    ASSERT_TRUE(QFile::remove(storePath()));
    EXPECT_FALSE(store.value(kSettings, "Connections"));
    EXPECT_FALSE(store.keyExists(kSettings));
}

// An import file with the older header. It has blank lines, a ';' comment, doubled backslashes,
// escaped quotes, a hex value continued on the next line by a trailing backslash, and "@", which
// names the default value.
const char kRegedit4[] = "REGEDIT4\r\n"
                         "\r\n"
                         "; a comment\r\n"
                         "[HKEY_CURRENT_USER\\Software\\Quenby\\Tarvik\\File Types]\r\n"
                         "\"HTML\"=\".htm;.html;\"\r\n"
                         "\"Images\"=\".gif;.jpg;\"\r\n"
                         "\"Audio\"=\".mp3;\"\r\n"
                         "\"Path\"=\"C:\\\\Tarvik\\\\Tasks\\\\\"\r\n"
                         "\"Quoted\"=\"a \\\"b\\\" c\"\r\n"
                         "\"Count\"=dword:0000001f\r\n"
                         "\"Binary\"=hex:01,02,ff,\\\r\n"
                         "  00,10\r\n"
                         "\"Multi\"=hex(7):41,00,00,00,00,00\r\n"
                         "@=\"default\"\r\n"
                         "\r\n"
                         "[HKEY_CURRENT_USER\\Software\\Quenby\\Tarvik\\Settings]\r\n"
                         "\"Skin\"=\"Default\"\r\n";

TEST_F(RegistryStoreTest, ImportsRegedit4) {
    RegistryStore store(storePath());
    ASSERT_TRUE(store.importText(kRegedit4));
    // The import is written to the file, so a second object sees it.
    RegistryStore reopened(storePath()); // imported values are stored, not only held
    for (RegistryStore* s : {&store, &reopened}) {
        EXPECT_EQ(s->valueNames(kTypes),
                  QStringList({"HTML", "Images", "Audio", "Path", "Quoted", "Count", "Binary", "Multi", ""}));
        EXPECT_EQ(s->value(kTypes, "Path")->text, "C:\\Tarvik\\Tasks\\");
        EXPECT_EQ(s->value(kTypes, "Quoted")->text, "a \"b\" c");
        EXPECT_EQ(s->value(kTypes, "Count")->type, Type::Dword);
        EXPECT_EQ(s->value(kTypes, "Count")->dword, 31u);
        EXPECT_EQ(s->value(kTypes, "Binary")->type, Type::Other);
        EXPECT_EQ(s->value(kTypes, "Binary")->raw, "hex:01,02,ff,00,10");
        EXPECT_EQ(s->value(kTypes, "Multi")->raw, "hex(7):41,00,00,00,00,00");
        EXPECT_EQ(s->value(kTypes, "")->text, "default");
        EXPECT_EQ(s->value(kSettings, "Skin")->text, "Default");
    }
}

// "[-key]" removes a key with all keys below it, and "name"=- removes one value. Removing a value
// that does not exist, as "NotThere" does, does not make the import fail.
TEST_F(RegistryStoreTest, ImportMergesAndDeletes) {
    RegistryStore store(storePath());
    ASSERT_TRUE(store.setString(kTypes, "Old", ".old;"));
    ASSERT_TRUE(store.setString(kTypes, "HTML", ".x;"));
    ASSERT_TRUE(store.setDword("\\Software\\Quenby\\Gone\\Deep", "v", 1));
    ASSERT_TRUE(store.setDword(kSettings, "Keep", 2));
    const QByteArray text = "Windows Registry Editor Version 5.00\n"
                            "\n"
                            "[-HKEY_CURRENT_USER\\Software\\Quenby\\Gone]\n"
                            "\n"
                            "[HKEY_CURRENT_USER\\Software\\Quenby\\Tarvik\\File Types]\n"
                            "\"old\"=-\n"
                            "\"html\"=\".htm;\"\n"
                            "\"New\"=\".new;\"\n"
                            "\"NotThere\"=-\n";
    ASSERT_TRUE(store.importText(text));
    // "html" overwrote "HTML" in place; "Old" was deleted; "New" is appended.
    EXPECT_EQ(store.valueNames(kTypes), QStringList({"HTML", "New"}));
    EXPECT_EQ(store.value(kTypes, "HTML")->text, ".htm;");
    EXPECT_FALSE(store.keyExists("\\Software\\Quenby\\Gone"));
    EXPECT_FALSE(store.keyExists("\\Software\\Quenby\\Gone\\Deep"));
    EXPECT_EQ(store.value(kSettings, "Keep")->dword, 2u);
}

// Writes the UTF-16 little-endian byte order mark, then each UTF-16 code unit as its low byte
// followed by its high byte.
QByteArray Utf16LeWithBom(const QString& text) {
    QByteArray out("\xFF\xFE", 2);
    for (QChar c : text) {
        out += char(c.unicode() & 0xFF);
        out += char(c.unicode() >> 8);
    }
    return out;
}

// The same import text as UTF-8, UTF-8 with a byte order mark, and UTF-16LE with a byte order mark
// must give equal results. Non-ASCII characters appear in both a name and a value.
TEST_F(RegistryStoreTest, ImportsVersion5InUtf8AndUtf16) {
    const QString text = QString::fromUtf8("Windows Registry Editor Version 5.00\r\n"
                                           "\r\n"
                                           "[HKEY_CURRENT_USER\\Software\\Quenby\\Tarvik\\File Types]\r\n"
                                           "\"Vid\xC3\xA9os\"=\".mp4;\"\r\n"
                                           "\"Path\"=\"D:\\\\Caf\xC3\xA9\\\\\"\r\n"
                                           "\"N\"=dword:00000002\r\n");
    struct Case {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"UTF-8", text.toUtf8()},
        {"UTF-8 with BOM", QByteArray("\xEF\xBB\xBF") + text.toUtf8()},
        {"UTF-16LE with BOM", Utf16LeWithBom(text)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The store file is removed in each round, so the value order checked belongs to this
        // import alone.
        QFile::remove(storePath());
        const QString file = dir.filePath("import.reg");
        ASSERT_TRUE(testfiles::Write(file, c.bytes));
        RegistryStore store(storePath());
        ASSERT_TRUE(store.importFile(file));
        EXPECT_EQ(store.valueNames(kTypes), QStringList({QString::fromUtf8("Vid\xC3\xA9os"), "Path", "N"}));
        EXPECT_EQ(store.value(kTypes, "Path")->text, QString::fromUtf8("D:\\Caf\xC3\xA9\\"));
        EXPECT_EQ(store.value(kTypes, "N")->dword, 2u);
    }
}

// Reads the data file that ships with the program from the folder AppFolders reports. At least two
// names are required, with HTML and Images first, and every value must be a string ending in ';'.
TEST_F(RegistryStoreTest, ImportOfTheShippedFileTypes) {
    RegistryStore store(storePath());
    ASSERT_TRUE(store.importFile(AppFolders::shippedDataFolder() + "FTypes.reg"));
    const QStringList names = store.valueNames(kTypes);
    ASSERT_GE(names.size(), 2);
    EXPECT_EQ(names[0], "HTML");
    EXPECT_EQ(names[1], "Images");
    for (const RegistryStore::Value& v : store.values(kTypes)) {
        EXPECT_EQ(v.type, Type::String) << qPrintable(v.name);
        EXPECT_TRUE(v.text.endsWith(';')) << qPrintable(v.name);
    }
}

// Each text is refused: it is empty, has no known header or an unknown one, or breaks partway.
// Because an import is all or nothing, the lines before a broken one are not applied either, and
// the store file stays byte for byte as it was.
TEST_F(RegistryStoreTest, TextThatIsNotARegistryFileIsRefusedAndChangesNothing) {
    RegistryStore store(storePath());
    ASSERT_TRUE(store.setString(kTypes, "HTML", ".htm;"));
    const QByteArray before = testfiles::Read(storePath());
    const QByteArray texts[] = {
        "",
        "\r\n\r\n",
        "hello world",
        "[Task]\r\nURL=http://x/\r\n",
        "REGEDIT5\r\n[HKEY_CURRENT_USER\\X]\r\n",
        // A valid start, then a broken line: nothing of it is applied.
        "REGEDIT4\r\n[HKEY_CURRENT_USER\\Software\\Quenby\\Tarvik\\File Types]\r\n\"HTML\"=-\r\n"
        "\"New\"=\".n;\"\r\nthis is not a value\r\n",
        "REGEDIT4\r\n[HKEY_CURRENT_USER\\Software\\Quenby\\Tarvik\\File Types]\r\n\"Open\"=\"no end\r\n",
        "REGEDIT4\r\n[HKEY_CURRENT_USER\\Software\\Quenby\\Tarvik\\File Types]\r\n\"N\"=dword:xyz\r\n",
        "REGEDIT4\r\n\"Orphan\"=\"value before any key\"\r\n",
        QByteArray("\x00\x01\x02garbage", 10),
    };
    for (const QByteArray& t : texts) {
        SCOPED_TRACE(t.toStdString());
        EXPECT_FALSE(store.importText(t));
        EXPECT_EQ(store.valueNames(kTypes), QStringList({"HTML"}));
        EXPECT_EQ(testfiles::Read(storePath()), before);
    }
    const QString missing = dir.filePath("missing.reg");
    EXPECT_FALSE(store.importFile(missing));
}

// A file that does not parse reads as empty, and reading neither changes it nor makes a copy. The
// first write first copies the damaged file to ".bak". After that the file is valid again, so
// later writes leave the copy alone.
TEST_F(RegistryStoreTest, DamagedFileReadsEmptyAndIsKeptBeforeOverwrite) {
    const QByteArray garbage("\x00\x13 this is no registry file \xff\xfe", 31);
    ASSERT_TRUE(testfiles::Write(storePath(), garbage));
    RegistryStore store(storePath());
    EXPECT_FALSE(store.keyExists(kSettings));
    EXPECT_FALSE(store.value(kSettings, "Connections"));
    EXPECT_TRUE(store.subKeys("\\").isEmpty());
    // Reading changed nothing on disk.
    EXPECT_EQ(testfiles::Read(storePath()), garbage);
    EXPECT_FALSE(QFile::exists(storePath() + ".bak"));

    ASSERT_TRUE(store.setDword(kSettings, "Connections", 3));
    EXPECT_EQ(testfiles::Read(storePath() + ".bak"), garbage);
    RegistryStore reopened(storePath());
    EXPECT_EQ(reopened.valueNames(kSettings), QStringList({"Connections"}));
    EXPECT_EQ(reopened.value(kSettings, "Connections")->dword, 3u);

    // Later writes leave the copy alone.
    ASSERT_TRUE(store.setDword(kSettings, "Connections", 4));
    EXPECT_EQ(testfiles::Read(storePath() + ".bak"), garbage);
}

// A non-empty folder already holds the copy's name, so the copy fails. The write must then fail
// too and leave the damaged file as it was. Once the folder is gone, the same write succeeds and
// makes the copy.
TEST_F(RegistryStoreTest, DamagedFileIsNotOverwrittenWhenItsCopyFails) {
    const QByteArray garbage = "no store at all";
    ASSERT_TRUE(testfiles::Write(storePath(), garbage));
    // The copy's name is taken by a folder that cannot be removed.
    ASSERT_TRUE(testfiles::Write(storePath() + ".bak/inside", "x"));
    RegistryStore store(storePath());
    EXPECT_FALSE(store.setDword(kSettings, "Connections", 3));
    EXPECT_EQ(testfiles::Read(storePath()), garbage);
    ASSERT_TRUE(QDir(storePath() + ".bak").removeRecursively());
    ASSERT_TRUE(store.setDword(kSettings, "Connections", 3));
    EXPECT_EQ(testfiles::Read(storePath() + ".bak"), garbage);
}

// Keeping only the first 30 bytes leaves a torn file, as from an interrupted writer. It reads as
// damaged, and the next write saves it to ".bak".
TEST_F(RegistryStoreTest, DamagedByAnotherWriterWhileOpen) {
    RegistryStore store(storePath());
    ASSERT_TRUE(store.setDword(kSettings, "Connections", 3));
    const QByteArray torn = testfiles::Read(storePath()).left(30);
    ASSERT_TRUE(testfiles::Write(storePath(), torn));
    EXPECT_FALSE(store.value(kSettings, "Connections"));
    ASSERT_TRUE(store.setDword(kSettings, "Priority", 5));
    EXPECT_EQ(testfiles::Read(storePath() + ".bak"), torn);
}

// A missing file and an empty file are not treated as damaged: reading creates no file, and
// writing makes no ".bak" copy.
TEST_F(RegistryStoreTest, EmptyOrMissingFileIsNotDamaged) {
    RegistryStore missing(storePath());
    EXPECT_FALSE(missing.keyExists(kSettings));
    EXPECT_FALSE(QFile::exists(storePath())); // reading creates nothing
    ASSERT_TRUE(testfiles::Write(storePath(), ""));
    RegistryStore empty(storePath());
    ASSERT_TRUE(empty.setDword(kSettings, "x", 1));
    EXPECT_FALSE(QFile::exists(storePath() + ".bak"));
}

// After many writes, the folder holds only the store file and its lock file, with no temporary
// files left. The file begins with the version 5 header and CRLF line endings.
TEST_F(RegistryStoreTest, WritesAreAtomicAndLeaveNoTemporaryFiles) {
    RegistryStore store(storePath());
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(store.setDword(kSettings, QStringLiteral("V%1").arg(i), i));
    // Besides the store only the lock file that writers take turns on.
    EXPECT_EQ(testfiles::Entries(dir.path()), QStringList({"settings.reg", "settings.reg.lock"}));
    const QByteArray text = testfiles::Read(storePath());
    EXPECT_TRUE(text.startsWith("Windows Registry Editor Version 5.00\r\n"));
    // The file is itself an import file: a fresh store takes everything from it.
    RegistryStore other(dir.filePath("other.reg"));
    ASSERT_TRUE(other.importText(text));
    EXPECT_EQ(other.exportText(), store.exportText());
}

// Writing fails and returns false because the store's folder cannot be created under a regular
// file.
TEST_F(RegistryStoreTest, FailedWriteReportsFalse) {
    // The store's folder cannot exist: its parent is a file.
    ASSERT_TRUE(testfiles::Write(dir.filePath("blocker"), "x"));
    RegistryStore store(dir.filePath("blocker/settings.reg"));
    EXPECT_FALSE(store.setDword(kSettings, "Connections", 3));
}

} // namespace

namespace {

// Three forked processes each write 40 values to one file. Every value must survive, and each
// writer's values must stay in the order it wrote them.
TEST_F(RegistryStoreTest, WritersInSeveralProcessesLoseNothing) {
    constexpr int kWriters = 3;
    constexpr int kValues = 40;
    QList<pid_t> children;
    for (int w = 0; w < kWriters; ++w) {
        const pid_t pid = ::fork();
        // The child builds its own store object and does not share the parent's.
        if (pid == 0) {
            RegistryStore store(storePath());
            bool ok = true;
            // ok is placed after the call, so the call still runs for every value once a write has
            // failed.
            for (int i = 0; i < kValues; ++i)
                ok = store.setDword(kSettings, QStringLiteral("W%1-%2").arg(w).arg(i), i) && ok;
            ::_exit(ok ? 0 : 1);
        }
        ASSERT_GT(pid, 0);
        children.append(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    RegistryStore store(storePath());
    EXPECT_EQ(store.valueNames(kSettings).size(), kWriters * kValues);
    for (int w = 0; w < kWriters; ++w) {
        QStringList mine;
        for (const QString& name : store.valueNames(kSettings))
            if (name.startsWith(QStringLiteral("W%1-").arg(w)))
                mine.append(name);
        ASSERT_EQ(mine.size(), kValues) << "writer " << w;
        for (int i = 0; i < kValues; ++i) // each writer's values keep their order
            EXPECT_EQ(mine[i], QStringLiteral("W%1-%2").arg(w).arg(i));
    }
}

// Four threads write at the same time, both through one shared object and through their own
// objects, while also reading through the shared one. All 200 values, 100 from each kind of
// object, must be in the file afterwards.
TEST_F(RegistryStoreTest, WritersInSeveralThreadsLoseNothing) {
    RegistryStore shared(storePath());
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            RegistryStore own(storePath());
            for (int i = 0; i < 25; ++i) {
                shared.setDword(kSettings, QStringLiteral("S%1-%2").arg(t).arg(i), i);
                own.setString(kSettings, QStringLiteral("O%1-%2").arg(t).arg(i), "x");
                shared.value(kSettings, "S0-0");
            }
        });
    for (std::thread& th : threads)
        th.join();
    RegistryStore reopened(storePath());
    EXPECT_EQ(reopened.valueNames(kSettings).size(), 4 * 25 * 2);
}

} // namespace
