/*
 * Tests how raw page bytes are turned into line text and how page files are read, written and
 * report failures. PageTextOf is checked case by case. The file functions are checked in a
 * temporary directory, using a local reader that bypasses them.
 */
#include "pages/PageFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// An open failure is not reported here; it simply yields an empty result.
QByteArray ReadBytes(const QString& path) {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// CR, LF and CRLF each become one CRLF, while LF followed by CR counts as two breaks. The text
// ends at the first NUL, and non-empty text gets a final CRLF if it lacks one. For example,
// "a\n\rb" gives "a\r\n\r\nb\r\n".
TEST(PageTextOf, MakesEveryLineBreakCrLfAndEndsAtNul) {
    struct Case {
        QByteArray bytes;
        QByteArray text;
    } cases[] = {
        {"a\nb\n", "a\r\nb\r\n"},
        {"a\r\nb", "a\r\nb\r\n"},
        {"a\rb\r", "a\r\nb\r\n"},
        {"a\n\rb", "a\r\n\r\nb\r\n"},
        {"a\n\n", "a\r\n\r\n"},
        {"", ""},
        {"\n", "\r\n"},
        {QByteArray("ab\0cd\nef", 8), "ab\r\n"},
        {QByteArray("\0x", 2), ""},
        // Bytes are kept as they are.
        {"\xE9t\xE9\xB6\x81", "\xE9t\xE9\xB6\x81\r\n"},
        // Already in line form, or nearly.
        {"a\r\nb\r\n", "a\r\nb\r\n"},
        {"\r\n\r\n", "\r\n\r\n"},
        {"a\r\nb\r", "a\r\nb\r\n"},
        {"a\r\nb\n\r\n", "a\r\nb\r\n\r\n"},
        {"a\r\r\n", "a\r\n\r\n"},
        {QByteArray("a\r\n\0\r\n", 5), "a\r\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PageTextOf(c.bytes), c.text) << c.bytes.toPercentEncoding().constData();
}

TEST(PageFile, ReadsAndWritesBackWithCrLf) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("host/page.htm");
    // The "host" subfolder does not exist yet, so this write must create it.
    ASSERT_TRUE(WritePageFile(path, "<html>\n<body>Hi</body>\n</html>"));
    const auto text = ReadPageFile(path);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, "<html>\r\n<body>Hi</body>\r\n</html>\r\n");
    ASSERT_TRUE(WritePageFile(path, *text));
    EXPECT_EQ(ReadBytes(path), "<html>\r\n<body>Hi</body>\r\n</html>\r\n");
    // A shorter text replaces the whole file.
    ASSERT_TRUE(WritePageFile(path, "x"));
    // Writing stores the text as given ("x" gets no CRLF added) and cuts off the longer earlier
    // content.
    EXPECT_EQ(ReadBytes(path), "x");
}

TEST(PageFile, FailuresAreReported) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString error;
    bool missing = false;
    // The `missing` flag tells an absent file apart from other failures; a folder at the path
    // reports an error but leaves `missing` false.
    EXPECT_FALSE(ReadPageFile(dir.filePath("missing.htm"), &error, &missing).has_value());
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(missing);
    // A folder where the file should be: the write fails and the folder is untouched.
    ASSERT_TRUE(QDir(dir.path()).mkdir("taken.htm"));
    error.clear();
    EXPECT_FALSE(ReadPageFile(dir.filePath("taken.htm"), &error, &missing).has_value());
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(missing);
    error.clear();
    EXPECT_FALSE(WritePageFile(dir.filePath("taken.htm"), "text", &error));
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
