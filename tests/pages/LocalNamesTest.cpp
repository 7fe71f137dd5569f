/*
 * Checks how addresses become local file names: host first, then directories, then the file. It
 * also covers the helpers that name a task, pick a free file name, replace forbidden characters
 * and swap separators. Most cases compare against literal expected strings. Two tests create the
 * files in a temporary directory to show the names really work on disk.
 */
#include "pages/LocalNames.h"

#include "pages/LocalLocation.h"
#include "pages/UrlUtils.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A directory address gets "index.htm", and ".ASP" turns into ".html". In a query, "?" becomes "¿"
// and "/" becomes "¡", and ".html" is added. "%20" is decoded to a space, and the "#" part is
// dropped.
TEST(LocalFileName, LaysTheCopyOutByHostDirectoryAndFile) {
    const QString folder = "/copies/site/";
    EXPECT_EQ(LocalFileName(folder, "http://host/a/", "http://host/a/b/x.htm"),
              "/copies/site/host/a/b/x.htm");
    EXPECT_EQ(LocalFileName(folder, "http://host/a/", "http://host/a/sub/"),
              "/copies/site/host/a/sub/index.htm");
    EXPECT_EQ(LocalFileName(folder, "http://host/", "http://host"), "/copies/site/host/index.htm");
    EXPECT_EQ(LocalFileName(folder, "http://host/a/", "http://host/a/p.ASP"), "/copies/site/host/a/p.html");
    EXPECT_EQ(LocalFileName(folder, "http://host/a/", "http://host/a/s.cgi?x=1/2"),
              QString::fromUtf8("/copies/site/host/a/s.cgi¿x=1¡2.html"));
    EXPECT_EQ(LocalFileName(folder, "http://host/a/", "http://host/a/my%20page.htm#x"),
              "/copies/site/host/a/my page.htm");
    // A folder given without its trailing separator, or written with backslashes.
    EXPECT_EQ(LocalFileName("/copies/site", "", "http://host/x.gif"), "/copies/site/host/x.gif");
    // The folder's backslashes become slashes before the name is joined.
    EXPECT_EQ(LocalFileName("\\copies\\site\\", "", "http://host/x.gif"), "/copies/site/host/x.gif");
    // Without a host the directories start right in the folder.
    EXPECT_EQ(LocalFileName(folder, "", "/a/x.htm"), "/copies/site/a/x.htm");
}

// Both schemes of a host save into its one folder; each scheme's own default port counts as none.
TEST(LocalFileName, BothWebSchemesOfAHostShareItsFolder) {
    const struct {
        const char* url;
        const char* file;
    } cases[] = {
        {"https://host/a/x.htm", "/c/host/a/x.htm"},
        {"http://host/a/x.htm", "/c/host/a/x.htm"},
        {"https://host:443/a/x.htm", "/c/host/a/x.htm"},
        {"http://host:80/a/x.htm", "/c/host/a/x.htm"},
        {"https://host:80/a/x.htm", "/c/host+80/a/x.htm"},
        {"http://host:443/a/x.htm", "/c/host+443/a/x.htm"},
        {"https://host:8443/", "/c/host+8443/index.htm"},
    };
    // A port that is not the scheme's default is kept as "+port" after the host. So https on 80
    // gives "host+80", while http on 80 shares plain "host".
    for (const auto& c : cases)
        EXPECT_EQ(LocalFileName("/c/", "", c.url), QString::fromLatin1(c.file)) << c.url;
}

// Dot segments, encoded dots, backslash separators, control bytes and bare relative paths must
// each give a clean path under the folder with no empty or dot parts.
TEST(LocalFileName, NeverLeavesItsFolder) {
    const QString folder = "/copies/site/";
    const char* hostile[] = {
        "http://host/../../../etc/passwd",
        "http://../x.htm",
        "http://%2e%2e/x.htm",
        "http://host/a/..",
        "http://host/a/%2E%2e/%2e./.%2E/x",
        "http:\\\\host\\..\\..\\x.htm",
        "http://host/a/x\x01y\x7Fz.htm",
        "..",
        "../../x.htm",
    };
    for (const char* url : hostile) {
        const QString file = LocalFileName(folder, "http://host/", url);
        EXPECT_TRUE(file.startsWith(folder)) << url;
        EXPECT_EQ(QDir::cleanPath(file), file) << url;
        for (const QString& part : file.mid(folder.size()).split('/')) {
            EXPECT_NE(part, "..") << url;
            EXPECT_NE(part, ".") << url;
            EXPECT_FALSE(part.isEmpty()) << url;
        }
    }
    // The explicit length 21 keeps the embedded NUL, which a string literal alone would end at;
    // the NUL becomes '_'.
    EXPECT_EQ(LocalFileName(folder, "", QByteArray("http://host/a/x\0y.htm", 21)),
              "/copies/site/host/a/x_y.htm");
}

// A start address is queued as typed and normalised, "#" part and all; the page worker computes
// the page's links from its directory, and the page is saved by its own address. Whatever the
// "#" part holds ("?", "/"), both must name the same folder, and ordinary addresses keep the
// names they always had.
TEST(LocalFileName, AStartPageLiesInTheFolderItsLinksAreComputedFrom) {
    const QString folder = "/copies/site/";
    const struct {
        const char* typed;
        const char* normalised;
        const char* directory;
        const char* file;
    } cases[] = {
        {"http://h/a/z@#x?=", "http://h/a/z@/#x?=", "http://h/a/z@/", "h/a/z@/index.htm"},
        {"http://h/a/z#x?q=1", "http://h/a/z/#x?q=1", "http://h/a/z/", "h/a/z/index.htm"},
        {"http://h/a/z#x/y?q", "http://h/a/z/#x/y?q", "http://h/a/z/", "h/a/z/index.htm"},
        {"http://h/a/z#x/y", "http://h/a/z/#x/y", "http://h/a/z/", "h/a/z/index.htm"},
        {"http://h/a/b.htm#x/y?q", "http://h/a/b.htm#x/y?q", "http://h/a/", "h/a/b.htm"},
        {"http://h#x?q", "http://h/#x?q", "http://h/", "h/index.htm"},
        // Ordinary addresses.
        {"http://h/a#top", "http://h/a/#top", "http://h/a/", "h/a/index.htm"},
        {"http://h/a/b.htm", "http://h/a/b.htm", "http://h/a/", "h/a/b.htm"},
        {"http://h/a/s.cgi?x=1/2#f", "http://h/a/s.cgi?x=1/2#f", "http://h/a/", "h/a/s.cgi¿x=1¡2.html"},
        {"http://h/a/s.cgi?x=1#f/g?h", "http://h/a/s.cgi?x=1#f/g?h", "http://h/a/", "h/a/s.cgi¿x=1.html"},
        {"h/docs", "http://h/docs/", "http://h/docs/", "h/docs/index.htm"},
    };
    for (const auto& c : cases) {
        QByteArray url = c.typed;
        ASSERT_TRUE(NormalizeHttpURL(url)) << c.typed;
        EXPECT_EQ(url, QByteArray(c.normalised)) << c.typed;
        const QByteArray directory = UrlDirectory(url);
        EXPECT_EQ(directory, QByteArray(c.directory)) << c.typed;
        const QString file = LocalFileName(folder, directory, url);
        EXPECT_EQ(file, folder + QString::fromUtf8(c.file)) << c.typed;
        // Compares the file's folder, without its trailing '/', against the directory's own
        // relative path.
        EXPECT_EQ(file.left(file.lastIndexOf('/')),
                  folder + LocalLocation::OfDirectory(directory).RelativePath())
            << c.typed;
    }
}

// About 12000 bytes of path are given: 60 segments of 200 bytes plus a 400-byte name. The relative
// part must shrink to at most 3072 bytes, with each part at most 255 bytes, while ".gif" is kept.
TEST(LocalFileName, KeepsTheWholePathWithinTheSystemLimit) {
    QByteArray url = "http://host/";
    for (int i = 0; i < 60; ++i)
        url += QByteArray(200, char('a' + i % 26)) + '/';
    url += QByteArray(400, 'f') + ".gif";
    const QString folder = "/copies/site/";
    const QString file = LocalFileName(folder, "", url);
    EXPECT_LE(file.toUtf8().size() - folder.size(), 3072);
    EXPECT_TRUE(file.endsWith(".gif"));
    for (const QString& part : file.split('/'))
        EXPECT_LE(part.toUtf8().size(), 255);
    // Files of one deep directory stay together.
    QString sibling = LocalFileName(folder, "", url.left(url.lastIndexOf('/') + 1) + "other.gif");
    EXPECT_EQ(sibling.left(sibling.lastIndexOf('/')), file.left(file.lastIndexOf('/')));
}

// The name mixes forbidden characters ('|', '*') with 25 directories of 250 bytes and a 300-slash
// query. The file must really open for writing, and the query makes it end in ".html".
TEST(LocalFileName, LongNamesCanReallyBeCreated) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QByteArray url = "http://host/" + QByteArray(300, '|') + "/";
    for (int i = 0; i < 25; ++i)
        url += QByteArray(250, 'd') + '/';
    url += QByteArray(300, '*') + "?q=" + QByteArray(300, '/');
    const QString file = LocalFileName(dir.path(), "", url);
    ASSERT_TRUE(QDir().mkpath(file.left(file.lastIndexOf('/'))));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly)) << qPrintable(out.errorString());
    EXPECT_TRUE(file.endsWith(".html"));
}

TEST(TaskNameFromURL, NamesTheTaskAfterTheHost) {
    struct Case {
        const char* url;
        const char* name;
    } cases[] = {
        {"http://name.domain.tld/x.htm", "name_domain"},
        {"http://www.example.com/", "example"},
        {"http://localhost/", "localhost"},
        {"http://go.example.com/to/www.target.org/", "target"},
        {"http:\\\\site.org\\x.htm", "site_org"},
        {"http://www.localhost/", ""},
        // The name must stay one plain file name.
        {"http://www.a/b/c.htm", "a"},
        {"http://h?x*y.z/", "h_x_y_z"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TaskNameFromURL(c.url), QByteArray(c.name)) << c.url;
}

TEST(UniqueFileName, TriesNumberedVariantsFromZero) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("site.zip");
    EXPECT_EQ(UniqueFileName(path), path);
    // The temporary QFile closes when destroyed, leaving an empty file that takes the name.
    QFile(path).open(QIODevice::WriteOnly);
    EXPECT_EQ(UniqueFileName(path), dir.filePath("site(0).zip"));
    QFile(dir.filePath("site(0).zip")).open(QIODevice::WriteOnly);
    // A folder of that name is taken as well: a file could not be written there.
    QDir(dir.path()).mkdir("site(1).zip");
    // "site(0).zip" is a file and "site(1).zip" a folder; both count as taken, so the count goes
    // on to 2.
    EXPECT_EQ(UniqueFileName(path), dir.filePath("site(2).zip"));
    const QString bare = dir.filePath("notes");
    QFile(bare).open(QIODevice::WriteOnly);
    // Without an extension, the number goes at the end of the name.
    EXPECT_EQ(UniqueFileName(bare), dir.filePath("notes(0)"));
}

TEST(ReplaceInvalidFileChars, ReplacesEveryCharacterAFileNameCannotHold) {
    // Each of the nine characters a file name cannot hold is replaced by the given character; the
    // other characters stay.
    EXPECT_EQ(ReplaceInvalidFileChars(QByteArray("a:b?c\\d/e*f\"g<h>i|j"), ' '), "a b c d e f g h i j");
    EXPECT_EQ(ReplaceInvalidFileChars(QByteArray("Title: Why?"), ' '), "Title  Why ");
    EXPECT_EQ(ReplaceInvalidFileChars(QString("a:b?c"), QChar('_')), "a_b_c");
}

TEST(Separators, ConvertBetweenSlashesAndBackslashes) {
    EXPECT_EQ(ToSlashes(QString("C:\\a\\b")), "C:/a/b");
    EXPECT_EQ(ToSlashes(QByteArray("http:\\\\h\\x")), "http://h/x");
    EXPECT_EQ(ToBackslashes(QString("a\\b/c")), "a/b/c");
}

} // namespace
