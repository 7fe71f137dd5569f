/*
 * Tests the address helpers. TssURL::SplitURL cuts an address into protocol, host, port, path,
 * file name, extension, query and fragment. Free functions take single parts, directories,
 * ancestors and site roots, resolve links against a base, remove dot segments, and normalise http
 * and https addresses. Most checks are case tables; parameterised suites run SplitCase and
 * ResolveCase rows through one test body each. The last tests switch the secure-site flag of
 * NormalizeHttpURL and ResolveHttpLink on and off, and check the helpers that pair an http address
 * with its https twin.
 */
#include "pages/TssURL.h"
#include "pages/UrlUtils.h"

#include <gtest/gtest.h>

namespace {

// One row per address, giving the expected value of each TssURL part, with empty strings for parts
// that must come out empty.
struct SplitCase {
    const char* url;
    const char* protocol;
    const char* host;
    const char* port;
    const char* path;
    const char* fileName;
    const char* extension;
    const char* query;
    const char* fragment;
};

class SplitURLTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitURLTest, FillsEveryPart) {
    const SplitCase& c = GetParam();
    TssURL parts;
    // A stale host is set first, so every row also shows that SplitURL overwrites the parts of an
    // earlier split, even with empty values.
    parts.Host = "left over";
    parts.SplitURL(c.url);
    EXPECT_EQ(parts.URL, QByteArray(c.url));
    EXPECT_EQ(parts.Protocol, QByteArray(c.protocol));
    EXPECT_EQ(parts.Host, QByteArray(c.host));
    EXPECT_EQ(parts.Port, QByteArray(c.port));
    EXPECT_EQ(parts.Path, QByteArray(c.path));
    EXPECT_EQ(parts.FileName, QByteArray(c.fileName));
    EXPECT_EQ(parts.Extension, QByteArray(c.extension));
    EXPECT_EQ(parts.Query, QByteArray(c.query));
    EXPECT_EQ(parts.Fragment, QByteArray(c.fragment));
}

// The rows show several rules. A last segment without a dot, like "sub", is taken as a directory
// and moved into Path with a slash. After a query, the fragment stays inside Query. An address
// without a protocol is read as a host, so "page.htm" becomes the host name.
INSTANTIATE_TEST_SUITE_P(
    Addresses, SplitURLTest,
    ::testing::Values(SplitCase{"http://host/dir/page.htm#top", "http://", "host", "", "dir/", "page.htm",
                                ".htm", "", "#top"},
                      SplitCase{"http://host/dir/sub", "http://", "host", "", "dir/sub/", "", "", "", ""},
                      SplitCase{"http://host:8080/a.cgi?x=1#y", "http://", "host", "8080", "", "a.cgi",
                                ".cgi", "?x=1#y", ""},
                      SplitCase{"http://host", "http://", "host", "", "", "", "", "", ""},
                      SplitCase{"http://host/", "http://", "host", "", "", "", "", "", ""},
                      // Backslashes count as slashes.
                      SplitCase{"http:\\\\host\\a\\b.gif", "http://", "host", "", "a/", "b.gif", ".gif", "",
                                ""},
                      // A host of "." is no host.
                      SplitCase{"http://./a/x.htm", "http://", "", "", "a/", "x.htm", ".htm", "", ""},
                      // A query without a file name; a directory with a query keeps its last segment as file.
                      SplitCase{"http://host/a/?q=1", "http://", "host", "", "a/", "", "", "?q=1", ""},
                      SplitCase{"http://host/a/run?q=1", "http://", "host", "", "a/", "run", "", "?q=1", ""},
                      // A fragment on a directory segment.
                      SplitCase{"http://host/a/sub#x", "http://", "host", "", "a/sub/", "", "", "", "#x"},
                      // The extension stops counting when a colon follows its dot.
                      SplitCase{"http://host/a/b.c:d", "http://", "host", "", "a/b.c:d/", "", "", "", ""},
                      SplitCase{"/a/b/c.htm", "", "", "", "a/b/", "c.htm", ".htm", "", ""},
                      SplitCase{"page.htm", "", "page.htm", "", "", "", "", "", ""},
                      SplitCase{"", "", "", "", "", "", "", "", ""}));

// Each one-call function returns one part directly, without a TssURL; the file name and the query
// come back joined.
TEST(UrlParts, OneCallFunctionsReturnTheirPart) {
    const QByteArray url = "http://host:81/a/b/c.cgi?x=1";
    EXPECT_EQ(UrlProtocol(url), "http://");
    EXPECT_EQ(UrlHost(url), "host");
    EXPECT_EQ(UrlPath(url), "a/b/");
    EXPECT_EQ(UrlFileNameAndQuery(url), "c.cgi?x=1");
    EXPECT_EQ(UrlQuery(url), "?x=1");
    EXPECT_EQ(UrlFragment("http://host/x.htm#f"), "#f");
}

TEST(UrlDirectory, CutsAfterTheLastSlashBeforeTheQuery) {
    EXPECT_EQ(UrlDirectory("http://host"), "http://host/");
    EXPECT_EQ(UrlDirectory("http://host/"), "http://host/");
    EXPECT_EQ(UrlDirectory("http://host/a/b.htm?x=/y"), "http://host/a/");
    EXPECT_EQ(UrlDirectory("http://host/a/b"), "http://host/a/");
    EXPECT_EQ(UrlDirectory("http://host?x=/y"), "http://host?x=/y/");
    // Position 8 is the first one looked at: "http://" alone has no directory slash.
    EXPECT_EQ(UrlDirectory("http://"), "http:///");
    EXPECT_EQ(UrlDirectory(""), "/");
}

// The count climbs that many directories from the address's directory, so a file name is dropped
// first. Zero levels, or more levels than there are, give the site root, and an address with no
// path comes back unchanged.
TEST(AncestorDirectory, ClimbsAndStopsAtTheSiteRoot) {
    EXPECT_EQ(AncestorDirectory("http://host/a/b/", 1), "http://host/a/");
    EXPECT_EQ(AncestorDirectory("http://host/a/b/", 2), "http://host/");
    EXPECT_EQ(AncestorDirectory("http://host/a/b/", 3), "http://host/");
    EXPECT_EQ(AncestorDirectory("http://host/a/b/", 0), "http://host/");
    EXPECT_EQ(AncestorDirectory("http://host/a/b/x.htm", 1), "http://host/a/");
    EXPECT_EQ(AncestorDirectory("http://host", 1), "http://host");
    EXPECT_EQ(SiteRoot("http://host:80/a/b/"), "http://host:80/");
}

struct ResolveCase {
    const char* link;
    const char* base;
    const char* resolved;
};

class ResolveLinkTest : public ::testing::TestWithParam<ResolveCase> {};

TEST_P(ResolveLinkTest, MakesTheLinkAbsolute) {
    EXPECT_EQ(ResolveLink(GetParam().link, GetParam().base), QByteArray(GetParam().resolved));
}

INSTANTIATE_TEST_SUITE_P(
    Links, ResolveLinkTest,
    ::testing::Values(ResolveCase{"x.htm", "http://host/a/", "http://host/a/x.htm"},
                      ResolveCase{"../../x.htm", "http://host/a/", "http://host/x.htm"},
                      ResolveCase{"../x.htm", "http://host/a/b/", "http://host/a/x.htm"},
                      ResolveCase{"/x.htm", "http://host/a/b/", "http://host/x.htm"},
                      ResolveCase{"//other/x.htm", "http://host/a/", "http://other/x.htm"},
                      ResolveCase{"//other", "http://host/a/", "http://other"},
                      ResolveCase{"HTTP://Other/Y.htm", "http://host/a/", "HTTP://Other/Y.htm"},
                      ResolveCase{"news://group", "http://host/a/", "news://group"},
                      ResolveCase{"NEWS://group", "http://host/a/", "NEWS://group"},
                      ResolveCase{"./x.htm", "http://host/a/", "http://host/a/x.htm"},
                      ResolveCase{"./", "http://host/a/", "http://host/a/"},
                      ResolveCase{"a/././b.htm", "http://host/", "http://host/a/b.htm"},
                      ResolveCase{"?q=1", "http://host/a/", "http://host/a/?q=1"},
                      ResolveCase{"mailto:me@host", "http://host/a/", "http://host/a/mailto:me@host"},
                      ResolveCase{"page.htm?x=a&amp;b", "http://host/", "http://host/page.htm?x=a&b"},
                      ResolveCase{"page.htm?x=a&AMP;b", "http://host/", "http://host/page.htm?x=a&b"},
                      ResolveCase{"pa\r\nge.htm", "http://host/", "http://host/page.htm"}));

// Links written with detours, against bases with and without dot segments: the address is the
// one a browser makes, free of dot segments, so that a document reached by many roads is one
// queue item. Climbing above the root stops there; a query keeps its dots.
INSTANTIATE_TEST_SUITE_P(
    Detours, ResolveLinkTest,
    ::testing::Values(ResolveCase{"c/../d.htm", "http://host/a/b/", "http://host/a/b/d.htm"},
                      ResolveCase{"./../x.htm", "http://host/a/b/", "http://host/a/x.htm"},
                      ResolveCase{"x/./y.htm", "http://host/a/", "http://host/a/x/y.htm"},
                      ResolveCase{"../a/../../b.htm", "http://host/a/b/", "http://host/b.htm"},
                      ResolveCase{"../c/../../../../d.htm", "http://host/a/b/", "http://host/d.htm"},
                      ResolveCase{"a/..", "http://host/d/", "http://host/d/"},
                      ResolveCase{"a/.", "http://host/d/", "http://host/d/a/"},
                      ResolveCase{"..", "http://host/d/e/", "http://host/d/"},
                      ResolveCase{"sub/../y.htm", "http://host/", "http://host/y.htm"},
                      ResolveCase{"../sec01/../sec02/p.html", "http://host/sec00/", "http://host/sec02/p.html"},
                      ResolveCase{"/x/../../y.htm", "http://host/a/", "http://host/y.htm"},
                      ResolveCase{"%2e%2e/x.htm", "http://host/a/b/", "http://host/a/x.htm"},
                      ResolveCase{"a/%2E/b.htm", "http://host/", "http://host/a/b.htm"},
                      ResolveCase{"a//../b.htm", "http://host/", "http://host/a/b.htm"},
                      ResolveCase{"p.cgi?u=../x/./y", "http://host/a/b/", "http://host/a/b/p.cgi?u=../x/y"},
                      ResolveCase{"x/../p.cgi?u=a/../b#f/../g", "http://host/", "http://host/p.cgi?u=a/../b#f/../g"},
                      ResolveCase{"p.htm#s/../t", "http://host/a/../b/", "http://host/b/p.htm#s/../t"},
                      ResolveCase{"x.htm", "http://host/a/../b/", "http://host/b/x.htm"},
                      ResolveCase{"../x.htm", "http://host/a/b/../", "http://host/x.htm"},
                      ResolveCase{"./../c/./d.htm", "http://host/a/./b/", "http://host/a/c/d.htm"},
                      ResolveCase{"../../x.htm", "http://host/a/../b/c/", "http://host/x.htm"},
                      ResolveCase{"/y.htm", "http://host/a/../b/", "http://host/y.htm"},
                      ResolveCase{"../y.htm", "http://host:81/a/../../b/", "http://host:81/y.htm"},
                      ResolveCase{"HTTP://Other/a/../Y.htm", "http://host/a/", "HTTP://Other/Y.htm"}));

TEST(RemoveDotSegments, LeavesOtherAddressesAlone) {
    for (const char* url : {"http://host", "http://host/", "http://host/a.b/..c/c../.d/", "mailto:x/../y",
                            "http://host?x=/../y", "http://host/..a/b..", "../x", "p.cgi?u=http://h/a/../b"})
        EXPECT_EQ(RemoveDotSegments(url), QByteArray(url)) << url;
    EXPECT_EQ(RemoveDotSegments("http://host/.."), "http://host/");
    EXPECT_EQ(RemoveDotSegments("http://host/a/b/../../.."), "http://host/");
}

TEST(NormalizeHttpURL, AcceptsOnlyHttpAddressesWithAHost) {
    struct Case {
        const char* in;
        bool ok;
        const char* out;
    } cases[] = {
        {"http://host", true, "http://host/"},
        {"http://host/a", true, "http://host/a/"},
        {"http://host/a.htm", true, "http://host/a.htm"},
        {"host/a", true, "http://host/a/"},
        {"http://host/run?x=1", true, "http://host/run?x=1"},
        {"http://host\\a\\b.htm", true, "http://host/a/b.htm"},
        {"http://host/a\\..\\b\\c", true, "http://host/b/c/"},
        {"http://host/a/x/../y.htm?q=../z", true, "http://host/a/y.htm?q=../z"},
        {"http://host/p.htm?a=1&amp;b=2", true, "http://host/p.htm?a=1&b=2"},
        {"HTTP://host/", true, "HTTP://host/"},
        {"C:\\dir\\x.htm", false, nullptr},
        {"news://group", false, nullptr},
        {"ftp://host/x", false, nullptr},
        {"https://host/x", false, nullptr},
        {"file://host/x", false, nullptr},
        {"http:///x.htm", false, nullptr},
        {"http://./x.htm", false, nullptr},
    };
    for (const Case& c : cases) {
        QByteArray url = c.in;
        EXPECT_EQ(NormalizeHttpURL(url), c.ok) << c.in;
        if (c.ok) {
            EXPECT_EQ(url, QByteArray(c.out)) << c.in;
        }
    }
}

TEST(NormalizeHttpURL, KeepsAFragmentAfterTheAddedSlash) {
    // Appending the "/" after the fragment would make the fragment a directory of the path.
    QByteArray url = "http://host/a#part";
    ASSERT_TRUE(NormalizeHttpURL(url));
    EXPECT_EQ(url, "http://host/a/#part");
    // A path that already ends in a slash gets no slash added before the fragment.
    url = "http://host/#part";
    ASSERT_TRUE(NormalizeHttpURL(url));
    EXPECT_EQ(url, "http://host/#part");
}

// With no slash before the query, the root "/" is inserted right after the host and port. The
// query's own slash is then never taken for a path, and UrlHost still returns the bare host.
TEST(NormalizeHttpURL, AQueryRightAfterTheHostBelongsToTheRoot) {
    QByteArray url = "http://host?x=1/y.htm";
    ASSERT_TRUE(NormalizeHttpURL(url));
    EXPECT_EQ(url, "http://host/?x=1/y.htm");
    EXPECT_EQ(UrlHost(url), "host");
    url = "http://host:81#top";
    ASSERT_TRUE(NormalizeHttpURL(url));
    EXPECT_EQ(url, "http://host:81/#top");
}

// The normalising step appends the directory slash even to a resolved mailto link, and a refused
// scheme yields an empty address instead of the raw link.
TEST(ResolveHttpLink, ResolvesThenNormalises) {
    EXPECT_EQ(ResolveHttpLink("sub", "http://host/a/"), "http://host/a/sub/");
    EXPECT_EQ(ResolveHttpLink("mailto:me@host", "http://host/a/"), "http://host/a/mailto:me@host/");
    EXPECT_EQ(ResolveHttpLink("news://group", "http://host/a/"), "");
    EXPECT_EQ(ResolveHttpLink("ftp://host/x.zip", "http://host/a/"), "");
}

// The extension is lowercased. An address with a query is reported as ".html", and a directory or
// a dotless last segment has no extension.
TEST(UrlExtension, LowerCaseOrHtmlForAQuery) {
    EXPECT_EQ(UrlExtension("http://host/A/PAGE.HTM"), ".htm");
    EXPECT_EQ(UrlExtension("http://host/page.cgi?id=3"), ".html");
    EXPECT_EQ(UrlExtension("http://host/dir/"), "");
    EXPECT_EQ(UrlExtension("http://host/dir/x"), "");
}

TEST(TextHelpers, CutFragmentCleanTextContainsText) {
    EXPECT_EQ(CutFragment("http://host/x.htm#a#b"), "http://host/x.htm");
    EXPECT_EQ(CutFragment("http://host/x.htm"), "http://host/x.htm");
    // 0xB6 stays: it is part of UTF-8 characters such as "ö".
    EXPECT_EQ(CleanText(QByteArray(" \t Two\r\nlines\xB6"
                                   " h\xC3\xB6re \x01")),
              "Twolines\xB6 h\xC3\xB6re");
    // The explicit length of 5 keeps the two NUL bytes in the array, and CleanText removes them
    // along with the blanks around "x".
    EXPECT_EQ(CleanText(QByteArray("\0 x \0", 5)), "x");
    // ContainsText matches without regard to case.
    EXPECT_TRUE(ContainsText("Click MAILTO:me", "mailto:"));
    EXPECT_FALSE(ContainsText("http://host/", "mailto:"));
}

} // namespace

// With secure sites allowed, an https address is normalised, resolved and cut into directories
// as an http one is; off, it is refused as every other scheme.
TEST(SecureAddresses, AreTreatedAsHttpOnesWhenAllowed) {
    // With allowed false, only https is refused and http is still normalised as before. An https
    // address with an empty host is refused even when allowed.
    const struct {
        const char* in;
        bool allowed;
        const char* out; // nullptr: refused
    } cases[] = {
        {"https://host", true, "https://host/"},
        {"HTTPS://host/a", true, "HTTPS://host/a/"},
        {"https://host:8443/a.htm#x", true, "https://host:8443/a.htm#x"},
        {"https://host/a\\..\\b.htm", true, "https://host/b.htm"},
        {"https:///x.htm", true, nullptr},
        {"ftp://host/x", true, nullptr},
        {"https://host/a.htm", false, nullptr},
        {"http://host/a", false, "http://host/a/"},
    };
    for (const auto& c : cases) {
        QByteArray url = c.in;
        EXPECT_EQ(NormalizeHttpURL(url, c.allowed), c.out != nullptr) << c.in;
        if (c.out)
            EXPECT_EQ(url, QByteArray(c.out)) << c.in;
    }
    // The flag also decides whether ResolveHttpLink keeps an absolute https link, and a
    // scheme-relative "//other" link takes the base's https scheme.
    EXPECT_EQ(ResolveHttpLink("https://host/x", "http://host/a/", true), "https://host/x/");
    EXPECT_EQ(ResolveHttpLink("https://host/x", "http://host/a/", false), "");
    EXPECT_EQ(ResolveHttpLink("//other/y.htm", "https://host/a/", true), "https://other/y.htm");
    EXPECT_EQ(ResolveHttpLink("../../z.htm", "https://host/a/b/", true), "https://host/z.htm");
    // The "/" of the scheme's "//" never ends a directory.
    EXPECT_EQ(UrlDirectory("https://host"), "https://host/");
    EXPECT_EQ(UrlDirectory("https://host/a/b.htm"), "https://host/a/");
    EXPECT_EQ(SiteRoot("https://host/a/b/"), "https://host/");
    // FetchedURL cuts the fragment and then treats the dotless "sub" as a directory.
    EXPECT_EQ(FetchedURL("https://host/sub#top"), "https://host/sub/");
}

TEST(SecureAddresses, NameTheSameDocumentAsTheirHttpTwin) {
    // WithoutWebScheme strips http or https in any case and leaves other schemes alone, so both
    // twins give the same key. OtherWebScheme swaps the two schemes and returns an empty address
    // for any other.
    EXPECT_EQ(WithoutWebScheme("https://h/x"), "h/x");
    EXPECT_EQ(WithoutWebScheme("HTTP://h/x"), "h/x");
    EXPECT_EQ(WithoutWebScheme("ftp://h/x"), "ftp://h/x");
    EXPECT_EQ(OtherWebScheme("http://h/x"), "https://h/x");
    EXPECT_EQ(OtherWebScheme("HTTPS://h/x"), "http://h/x");
    EXPECT_EQ(OtherWebScheme("ftp://h/x"), "");
    EXPECT_TRUE(IsSecureURL("HttpS://h"));
    EXPECT_FALSE(IsSecureURL("http://h"));
}
