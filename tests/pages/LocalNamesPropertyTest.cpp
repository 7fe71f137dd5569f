// Many generated hostile addresses: the saved file and the converted link must always meet,
// and every file must stay inside the folder the copy is saved in.
#include "pages/LinkConversion.h"
#include "pages/LocalLocation.h"
#include "pages/LocalNames.h"
#include "pages/UrlUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>
#include <random>

namespace {

// Produces addresses and link texts by drawing from fixed lists with a seeded Mersenne Twister.
// The same seed always gives the same sequence, so a failing case comes back on the next run.
class HostileAddresses {
public:
    explicit HostileAddresses(unsigned seed) : random_(seed) {}

    // Builds the address in this order: scheme and host, then a port 1 time in 5, then 0 to 5
    // segments with mixed separators, then a file name 1 time in 2, a query 1 time in 3 and a
    // fragment 1 time in 3. Because the query comes first, a query piece such as "#f" or "?z" can
    // put a second "#" or "?" into it.
    QByteArray Address() {
        QByteArray url = Pick(kSchemes) + Pick(kHosts);
        if (Chance(5))
            url += ":" + Pick({"80", "", "8080", "x/"});
        const int depth = Below(6);
        for (int i = 0; i < depth; ++i)
            url += Pick({"/", "/", "/", "\\", "//"}) + Segment();
        if (Chance(2))
            url += "/" + Segment() + Pick({".htm", ".asp", ".ASP", ".shtml", ".gif", "", ".", ".."});
        if (Chance(3))
            url += "?" + Segment() + Pick({"", "=gif", "=jpg", "/x/../y", "?z", "#f"});
        if (Chance(3))
            url += "#" + Segment();
        return url;
    }

    // A link text as a page could hold it.
    QByteArray Link() {
        // Starts from a relative prefix, a rooted path or an absolute address, whose scheme may be
        // upper case. Then it adds 0 to 3 segments, each ending in a separator or a dot step.
        QByteArray link = Pick({"", "../", "../../", "/", "./", "http://other/", "HTTP://host/"});
        const int depth = Below(4);
        for (int i = 0; i < depth; ++i)
            link += Segment() + Pick({"/", "/", "\\", "/../", "/./"});
        if (Chance(2))
            link += Segment() + Pick({".htm", ".jpg", "", "?q=1", "#top"});
        return link;
    }

private:
    static inline const QList<QByteArray> kSchemes = {"http://",   "http://", "HTTP://",
                                                      "http:\\\\", "",        "ftp://"};
    static inline const QList<QByteArray> kHosts = {
        "host", "host",   "other",           "HOST",  "..",  ".",   "%2e%2e", "%2E.", "a b", "h?x",
        "",     "x\x01y", "www.aspnet.test", "h\xE9", "h#x", "h%25"};
    // These pieces are joined into segments. The NUL entry is built with QByteArray(1, '\0')
    // because a string literal would end at that byte and give an empty piece.
    static inline const QList<QByteArray> kPieces = {"..",
                                                     ".",
                                                     "%2e%2E",
                                                     "%2e",
                                                     "",
                                                     "a",
                                                     "A",
                                                     "b c",
                                                     "d%20e",
                                                     "%25",
                                                     "%",
                                                     "x.asp",
                                                     "q#r",
                                                     "?",
                                                     "&amp;",
                                                     "&lt;",
                                                     ":",
                                                     "%3a",
                                                     "*",
                                                     "|",
                                                     "\xE9",
                                                     "\xBF",
                                                     QByteArray(1, '\0'),
                                                     "\n",
                                                     "\t",
                                                     "~",
                                                     "index.htm",
                                                     " ",
                                                     "'\"<>`",
                                                     "[x]",
                                                     "{y}",
                                                     "^",
                                                     "\x81",
                                                     "\x7F",
                                                     ";",
                                                     "=",
                                                     "@",
                                                     "$"};

    // One time in 15 a segment is a run of 100 to 399 copies of one byte, which is long enough to
    // pass the component limits. Otherwise 1 to 3 pieces are joined, so ".." followed by "." gives
    // "...".
    QByteArray Segment() {
        if (Chance(15))
            return QByteArray(100 + Below(300), Pick({"n", "*", "\xE9", "%"})[0]);
        QByteArray segment;
        const int pieces = 1 + Below(3);
        for (int i = 0; i < pieces; ++i)
            segment += Pick(kPieces);
        return segment;
    }

    // The list must not be empty: the index is drawn from 0 to size - 1.
    QByteArray Pick(const QList<QByteArray>& list) { return list[Below(int(list.size()))]; }
    // The distribution's bounds are inclusive, so the result lies in 0..n-1 and n must be at least
    // 1.
    int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
    bool Chance(int oneIn) { return Below(oneIn) == 0; }

    std::mt19937 random_;
};

// Both values are percent-encoded so that NUL, control and high bytes print readably in failure
// messages.
QString Describe(const QByteArray& target, const QByteArray& base) {
    return QStringLiteral("target %1 base %2")
        .arg(QString::fromLatin1(target.toPercentEncoding()), QString::fromLatin1(base.toPercentEncoding()));
}

// The folder of the pages whose links are computed against `base`.
QString PageFolder(const QString& folder, const QByteArray& base) {
    // An empty relative path means the pages of `base` lie right in `folder`. Otherwise the
    // trailing '/' lets Follow append a file name.
    const QString relative = LocalLocation::OfDirectory(base).RelativePath();
    return relative.isEmpty() ? folder : folder + relative + '/';
}

// Where a browser goes from a page in `pageFolder` when it follows `link`.
QString Follow(const QString& pageFolder, const QByteArray& link) {
    // Any file name inside the folder would do: resolving takes the link relative to the page's
    // folder, as a browser does.
    const QUrl page = QUrl::fromLocalFile(pageFolder + "page.htm");
    return page.resolved(QUrl(QString::fromLatin1(link))).toLocalFile();
}

// The prefix check is an ASSERT because the later checks cut the folder off by its length. Inside
// a void helper, a failed ASSERT returns from the helper only, so callers must test HasFailure.
// The cleanPath check rules out doubled separators and dot steps. Lengths are counted in UTF-8
// bytes because the limits are byte counts.
void ExpectConfined(const QString& folder, const QString& file, const QString& what) {
    ASSERT_TRUE(file.startsWith(folder)) << qPrintable(what);
    EXPECT_EQ(QDir::cleanPath(file), file) << qPrintable(what);
    const QString relative = file.mid(folder.size());
    EXPECT_LE(relative.toUtf8().size(), LocalLocation::kMaxRelativePathBytes) << qPrintable(what);
    for (const QString& part : relative.split('/')) {
        EXPECT_FALSE(part.isEmpty() || part == "." || part == "..") << qPrintable(what);
        EXPECT_LE(part.toUtf8().size(), LocalLocation::kMaxComponentBytes) << qPrintable(what);
        for (QChar c : part)
            EXPECT_FALSE(c.unicode() < 0x20 || c == '\\') << qPrintable(what);
    }
}

// Each of 20000 random cases checks three things. The file stays inside the folder. The link holds
// only printable ASCII (0x20 to 0x7E), so it can be written into page text unescaped. Following
// the link from the folder of `base` lands exactly on the saved file.
TEST(LocalNamesProperty, LinksMeetTheSavedFilesAndStayConfined) {
    HostileAddresses addresses(20261212);
    const QString folder = "/copies/task/";
    for (int i = 0; i < 20000; ++i) {
        const QByteArray target = addresses.Address();
        // `base` is the directory of a second, independent address, so target and base often lie
        // on different hosts and links must cross between host folders.
        const QByteArray base = UrlDirectory(addresses.Address());
        const QString what = Describe(target, base);

        const QString file = LocalFileName(folder, base, target);
        ExpectConfined(folder, file, what);

        const QByteArray link = RelativeLocalLink(target, base);
        for (char c : link)
            ASSERT_TRUE(c >= 0x20 && c < 0x7F) << qPrintable(what);
        EXPECT_EQ(Follow(PageFolder(folder, base), link), file)
            << qPrintable(what) << " link " << link.constData();
        // Stopping at the first failing case keeps the output readable. It also covers the ASSERT
        // in ExpectConfined, which returned only from the helper.
        if (HasFailure())
            return;
    }
}

TEST(LocalNamesProperty, PagesLieInTheFolderTheirLinksAreComputedFrom) {
    // The page worker computes a page's links against its directory; the page itself is saved
    // by its own address, as queued (without its "#" part). Both must name the same folder for every address
    // the crawler queues.
    HostileAddresses addresses(4711);
    const QString folder = "/copies/task/";
    int checked = 0;
    for (int i = 0; i < 20000; ++i) {
        // A page address is made as the crawler would queue one: a random link text resolved
        // against a random directory, then passed through FetchedURL. An empty result is no
        // address and is skipped.
        const QByteArray page =
            FetchedURL(ResolveHttpLink(addresses.Link(), UrlDirectory(addresses.Address())));
        if (page.isEmpty())
            continue;
        ++checked;
        const QByteArray base = UrlDirectory(page);
        const QString file = LocalFileName(folder, base, page);
        ExpectConfined(folder, file, Describe(page, base));
        // The file's folder, up to and including its last '/', must be the folder that links from
        // this page are computed against.
        EXPECT_EQ(file.left(file.lastIndexOf('/') + 1), PageFolder(folder, base))
            << qPrintable(Describe(page, base));
        if (HasFailure())
            return;
    }
    // Guards against the test passing by skipping almost every case: more than 1000 of the 20000
    // must give an address.
    EXPECT_GT(checked, 1000);
}

// Runs the same round trip on a real disk. It checks that the followed link reaches an existing
// file, and that symlink resolution through canonicalFilePath still puts it under the case's
// folder.
TEST(LocalNamesProperty, SavedFilesAreReachedOnDisk) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    HostileAddresses addresses(99);
    for (int i = 0; i < 100; ++i) {
        // One folder per case: a name can be a file for one address and a folder for another.
        const QString folder = dir.filePath(QString::number(i)) + '/';
        const QByteArray target = addresses.Address();
        const QByteArray base = UrlDirectory(addresses.Address());
        const QString what = Describe(target, base);
        const QString file = LocalFileName(folder, base, target);
        // Fails if a folder the path needs already exists as a file, or if the system rejects a
        // name.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path())) << qPrintable(what);
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly)) << qPrintable(what) << qPrintable(out.errorString());
        out.close();
        const QString pageFolder = PageFolder(folder, base);
        // The page folder must be creatable too; this fails if the saved file took a name that
        // this folder needs.
        ASSERT_TRUE(QDir().mkpath(pageFolder)) << qPrintable(what);
        const QString reached = Follow(pageFolder, RelativeLocalLink(target, base));
        EXPECT_TRUE(QFileInfo(reached).isFile()) << qPrintable(what);
        // canonicalFilePath gives an empty string for a missing file, so this only passes when the
        // file was reached.
        EXPECT_TRUE(QFileInfo(reached).canonicalFilePath().startsWith(QFileInfo(folder).canonicalFilePath()))
            << qPrintable(what);
    }
}

} // namespace
