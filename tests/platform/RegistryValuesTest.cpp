/*
 * Tests ReadRegValue and WriteRegValue against a RegistryStore kept in a file inside a fresh
 * temporary folder. A read returns the caller's default when the key or value is missing, or when
 * the stored data cannot be turned into the default's type. Ints and bools are written as Dword
 * and strings as String. A second store opened on the same path sees earlier writes, so the file
 * is the only state two store objects share.
 */
#include "platform/RegistryValues.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Every test reads and writes under this key. The imported text in the conversion test names the
// same path behind the current-user hive, and the reads there expect its value under this path.
const QString kSettings = QStringLiteral("\\Software\\Quenby\\Tarvik\\Settings");

class RegistryValuesTest : public ::testing::Test {
protected:
    QString storePath() const { return dir.filePath("settings.reg"); }
    // Each test gets its own empty folder, so no test starts with a settings file.
    QTemporaryDir dir;
};

TEST_F(RegistryValuesTest, MissingKeyOrValueGivesTheDefaultAndCreatesNothing) {
    RegistryStore store(storePath());
    EXPECT_EQ(ReadRegValue(store, kSettings, "Connections", 10), 10);
    EXPECT_TRUE(ReadRegValue(store, kSettings, "Beep On Completion", true));
    EXPECT_EQ(ReadRegValue(store, kSettings, "Skin", "Default"), "Default");
    EXPECT_EQ(ReadRegValue(store, kSettings, "Ratio", 1.5), 1.5);
    // Reading alone must leave no trace: the key is absent and the backing file has not been
    // created.
    EXPECT_FALSE(store.keyExists(kSettings));
    EXPECT_FALSE(QFile::exists(storePath()));

    // Once the key exists because of another value, a missing value still falls back to the
    // default.
    ASSERT_TRUE(WriteRegValue(store, kSettings, "Other", 1));
    EXPECT_EQ(ReadRegValue(store, kSettings, "Connections", 10), 10);
    // Same as the plain literal default above, through a QString default instead.
    EXPECT_EQ(ReadRegValue(store, kSettings, "Skin", QString("Default")), "Default");
}

TEST_F(RegistryValuesTest, WrittenTypesAndReadBackAfterReopening) {
    {
        // The inner scope ends this store before the second one opens, so the reads further down
        // can only come from the file.
        RegistryStore store(storePath());
        ASSERT_TRUE(WriteRegValue(store, kSettings, "Connections", 16));
        ASSERT_TRUE(WriteRegValue(store, kSettings, "Negative", -1));
        ASSERT_TRUE(WriteRegValue(store, kSettings, "Use Proxy", true));
        ASSERT_TRUE(WriteRegValue(store, kSettings, "No Ads", false));
        ASSERT_TRUE(WriteRegValue(store, kSettings, "Skin", QString("Blue")));
        ASSERT_TRUE(WriteRegValue(store, kSettings, "Proxy Port", "8080"));
        ASSERT_TRUE(WriteRegValue(store, kSettings, "Ratio", 0.1));
    }
    RegistryStore store(storePath());
    using T = RegistryStore::Value::Type;
    EXPECT_EQ(store.value(kSettings, "Connections")->type, T::Dword);
    EXPECT_EQ(store.value(kSettings, "Use Proxy")->type, T::Dword);
    // Bools go in as Dword 1 and 0, not as a separate type.
    EXPECT_EQ(store.value(kSettings, "Use Proxy")->dword, 1u);
    EXPECT_EQ(store.value(kSettings, "No Ads")->dword, 0u);
    EXPECT_EQ(store.value(kSettings, "Skin")->type, T::String);
    EXPECT_EQ(store.value(kSettings, "Proxy Port")->type, T::String);

    EXPECT_EQ(ReadRegValue(store, kSettings, "Connections", 10), 16);
    // -1 goes through a Dword and still reads back as -1.
    EXPECT_EQ(ReadRegValue(store, kSettings, "Negative", 0), -1);
    EXPECT_TRUE(ReadRegValue(store, kSettings, "Use Proxy", false));
    EXPECT_FALSE(ReadRegValue(store, kSettings, "No Ads", true));
    EXPECT_EQ(ReadRegValue(store, kSettings, "Skin", "Default"), "Blue");
    EXPECT_EQ(ReadRegValue(store, kSettings, "Proxy Port", ""), "8080");
    // 0.1 has no exact binary form, so this compares as doubles and not bit for bit.
    EXPECT_DOUBLE_EQ(ReadRegValue(store, kSettings, "Ratio", 0.0), 0.1);
}

TEST_F(RegistryValuesTest, DataOfAnotherTypeIsReadWhenItCanBe) {
    RegistryStore store(storePath());
    ASSERT_TRUE(store.setString(kSettings, "Number", " 12 "));
    ASSERT_TRUE(store.setString(kSettings, "Word", "many"));
    ASSERT_TRUE(store.setDword(kSettings, "Dword", 7));
    ASSERT_TRUE(store.importText("REGEDIT4\r\n[HKEY_CURRENT_USER\\Software\\Quenby\\Tarvik\\Settings]\r\n"
                                 "\"Binary\"=hex:01,00,00,00\r\n"));
    // The string " 12 " reads as the int 12, so the blanks around the digits are ignored; "many"
    // is no number and gives the default 3.
    EXPECT_EQ(ReadRegValue(store, kSettings, "Number", 0), 12);
    EXPECT_EQ(ReadRegValue(store, kSettings, "Word", 3), 3);
    EXPECT_TRUE(ReadRegValue(store, kSettings, "Word", true));
    // A Dword read with a string default comes back as its decimal text, "7".
    EXPECT_EQ(ReadRegValue(store, kSettings, "Dword", ""), "7");
    // Binary data converts to neither int nor string, so both reads give the default.
    EXPECT_EQ(ReadRegValue(store, kSettings, "Binary", 5), 5);
    EXPECT_EQ(ReadRegValue(store, kSettings, "Binary", "def"), "def");
    EXPECT_EQ(ReadRegValue(store, kSettings, "Dword", 0.0), 7.0);
}

TEST_F(RegistryValuesTest, FlagIsTrueWhenNonZero) {
    RegistryStore store(storePath());
    ASSERT_TRUE(store.setDword(kSettings, "Flag", 2));
    EXPECT_TRUE(ReadRegValue(store, kSettings, "Flag", false));
    // 0x80000000 is negative as a signed 32-bit value, and it still reads as true, so the flag
    // tests for non-zero and not for greater than zero.
    ASSERT_TRUE(store.setDword(kSettings, "Flag", 0x80000000u));
    EXPECT_TRUE(ReadRegValue(store, kSettings, "Flag", false));
}

} // namespace
