/*
 * Checks link filtering. SplitFilterWords cuts a filter rule into words, and SplitFilterMarker
 * takes a leading [PL], [AL] or [RL] off the first word. AcceptLink and LinkFilter decide from a
 * profile whether a link is followed, testing scheme, file type, depth, exclusion and inclusion
 * rules, mail links, and the page or resource location against the start address.
 */
#include "pages/LinkFilter.h"
#include "profiles/TTKProfile.h"

#include <gtest/gtest.h>

namespace {

using Words = QList<QByteArray>;

// Blanks and commas both separate words. A run of blanks counts once, but two commas leave an
// empty word between them, and a trailing comma adds none.
TEST(SplitFilterWords, SplitsAtCommasAndBlanksKeepingQuotedWords) {
    EXPECT_EQ(SplitFilterWords("a,b"), (Words{"a", "b"}));
    EXPECT_EQ(SplitFilterWords("a, b"), (Words{"a", "b"}));
    EXPECT_EQ(SplitFilterWords("a b"), (Words{"a", "b"}));
    EXPECT_EQ(SplitFilterWords("  a \t,\n b  "), (Words{"a", "b"}));
    EXPECT_EQ(SplitFilterWords("a,,b"), (Words{"a", "", "b"}));
    EXPECT_EQ(SplitFilterWords("a,"), (Words{"a"}));
    EXPECT_EQ(SplitFilterWords("\"x, y\",z"), (Words{"x, y", "z"}));
    // Inside quotes commas stay, a doubled quote stands for one quote, and an unclosed quote runs
    // to the end.
    EXPECT_EQ(SplitFilterWords("\"say \"\"hi\"\"\""), (Words{"say \"hi\""}));
    EXPECT_EQ(SplitFilterWords("\"open"), (Words{"open"}));
    EXPECT_EQ(SplitFilterWords(""), Words{});
    // A NUL byte ends the rule.
    EXPECT_EQ(SplitFilterWords(QByteArray("a,b\0c,d", 7)), (Words{"a", "b"}));
    EXPECT_EQ(SplitFilterWords(QByteArray("\0", 1)), Words{});
}

// Markers are recognised in uppercase only. A blank after the marker leaves an empty first word,
// and an empty list gives None.
TEST(SplitFilterMarker, TakesTheMarkerOffTheFirstWord) {
    struct Case {
        QByteArray rule;
        FilterMarker marker;
        Words words;
    } cases[] = {
        {"[PL]catalog,2001", FilterMarker::PageLinks, {"catalog", "2001"}},
        {"[AL]cgi-bin,?", FilterMarker::AllLinks, {"cgi-bin", "?"}},
        {"[RL]ads", FilterMarker::ResourceLinks, {"ads"}},
        {"plain", FilterMarker::None, {"plain"}},
        {"[PL] news", FilterMarker::PageLinks, {"", "news"}},
        {"[PL][AL]x", FilterMarker::AllLinks, {"[AL]x"}},
        {"[pl]x", FilterMarker::None, {"[pl]x"}},
    };
    for (Case& c : cases) {
        Words words = SplitFilterWords(c.rule);
        EXPECT_EQ(SplitFilterMarker(words), c.marker) << c.rule.constData();
        EXPECT_EQ(words, c.words) << c.rule.constData();
    }
    Words none;
    EXPECT_EQ(SplitFilterMarker(none), FilterMarker::None);
}

class AcceptLinkTest : public ::testing::Test {
protected:
    AcceptLinkTest() {
        // A negative depth and location 2 accept any level and any host, so each test sets only
        // the limit it checks.
        profile.Depth = -1;
        profile.PageLocation = 2;
        profile.ResourceLocation = 2;
    }
    // Page links are tested in the "HTML" group at level 1 unless a level is given; resource links
    // are tested at level 1 in a group that defaults to "Images".
    bool Page(const QByteArray& url, int level = 1) { return AcceptLink(profile, url, start, level, "HTML"); }
    bool Resource(const QByteArray& url, const QString& group = "Images") {
        return AcceptLink(profile, url, start, 1, group);
    }

    TTKProfile profile;
    QByteArray start = "http://host/dir/";
};

TEST_F(AcceptLinkTest, OnlyHttpAddressesPass) {
    EXPECT_TRUE(Page("http://host/x.htm"));
    EXPECT_TRUE(Page("HTTP://host/x.htm"));
    EXPECT_FALSE(Page(""));
    EXPECT_FALSE(Page("ftp://host/x.htm"));
    // Only http passes here, in any case; https fails unless a LinkFilter allows it, as tested
    // below.
    EXPECT_FALSE(Page("https://host/x.htm"));
}

TEST_F(AcceptLinkTest, FileTypesTestTheExtension) {
    profile.FileTypes = {".htm", ".gif"};
    // File types are compared case-blind, and a directory address passes with this list.
    EXPECT_TRUE(Page("http://host/dir/PAGE.HTM"));
    EXPECT_TRUE(Page("http://host/dir/"));
    EXPECT_FALSE(Page("http://host/dir/page.cgi?id=3")); // tested as ".html"
    profile.FileTypes << ".HTML";
    EXPECT_TRUE(Page("http://host/dir/page.cgi?id=3"));
    EXPECT_FALSE(Resource("http://host/dir/x.jpg"));
    EXPECT_TRUE(Resource("http://host/dir/x.GIF"));
}

// With location 0, a resource from another host fails, but a ".js" or ".css" link whose type is in
// FileTypes passes anyway; a listed ".gif" still needs the location test.
TEST_F(AcceptLinkTest, ScriptsAndStyleSheetsSkipTheLocationTestOnlyWithATypeList) {
    profile.ResourceLocation = 0;
    EXPECT_FALSE(Resource("http://other/lib.js", ""));
    EXPECT_FALSE(Resource("http://other/site.css", ""));
    profile.FileTypes = {".js", ".css", ".gif"};
    EXPECT_TRUE(Resource("http://other/lib.js", ""));
    EXPECT_TRUE(Resource("http://other/site.CSS", ""));
    EXPECT_FALSE(Resource("http://other/x.gif"));
}

// Depth caps the level of page links only: level 0 passes even at depth 0, and resources ignore
// depth.
TEST_F(AcceptLinkTest, DepthLimitsPagesOnly) {
    profile.Depth = 0;
    EXPECT_FALSE(Page("http://host/dir/a.htm", 1));
    EXPECT_TRUE(Page("http://host/dir/frame.htm", 0));
    EXPECT_TRUE(Resource("http://host/dir/i.gif"));
    profile.Depth = 2;
    EXPECT_TRUE(Page("http://host/dir/a.htm", 2));
    EXPECT_FALSE(Page("http://host/dir/a.htm", 3));
    profile.Depth = -5;
    EXPECT_TRUE(Page("http://host/dir/a.htm", 99));
}

// An exclusion rule drops a link only when all its words occur, and [RL] rules test resources
// only.
TEST_F(AcceptLinkTest, ExclusionNeedsEveryWordOfARule) {
    profile.URLFiltersExclude = {"[AL]cgi-bin,?"};
    EXPECT_FALSE(Page("http://host/cgi-bin/x?y"));
    EXPECT_TRUE(Page("http://host/cgi-bin/x"));
    profile.URLFiltersExclude = {"[RL]banner"};
    EXPECT_TRUE(Page("http://host/banner.htm"));
    EXPECT_FALSE(Resource("http://host/banner.gif"));
    // A rule whose only word is empty never matches.
    profile.URLFiltersExclude = {"[AL]", ""};
    EXPECT_TRUE(Page("http://host/x.htm"));
}

// A [PL] inclusion rule leaves resources untouched and lets a page through only when the page
// matches; with several rules, one match is enough.
TEST_F(AcceptLinkTest, InclusionLetsThroughByAnyRule) {
    profile.URLFiltersInclude = {"[PL]product"};
    EXPECT_TRUE(Resource("http://host/anything.gif"));
    EXPECT_TRUE(Page("http://host/product/1.htm"));
    EXPECT_FALSE(Page("http://host/news/1.htm"));

    profile.URLFiltersInclude = {"[AL]a", "[AL]b"};
    EXPECT_TRUE(Page("http://host/xa.htm"));
    EXPECT_TRUE(Page("http://host/xb.htm"));
    EXPECT_FALSE(Page("http://host/xy.htm"));

    // Words match case-sensitively.
    profile.URLFiltersInclude = {"Catalog"};
    EXPECT_FALSE(Page("http://host/catalog/"));

    // The blank after the marker leaves an empty first word: no page gets through.
    profile.URLFiltersInclude = {"[PL] news"};
    EXPECT_FALSE(Page("http://host/news/x.htm"));
    EXPECT_TRUE(Resource("http://host/news/x.gif"));

    // A rule without words lets everything through.
    profile.URLFiltersInclude = {""};
    EXPECT_TRUE(Page("http://host/x.htm"));
}

TEST_F(AcceptLinkTest, ExclusionComesBeforeInclusion) {
    profile.URLFiltersInclude = {"keep"};
    profile.URLFiltersExclude = {"drop"};
    // A link that matches both lists is dropped.
    EXPECT_FALSE(Page("http://host/keep/drop.htm"));
    EXPECT_TRUE(Page("http://host/keep/x.htm"));
}

TEST_F(AcceptLinkTest, MailLinksAreRefusedEverywhere) {
    // A "mailto:" anywhere in the address, in any case, refuses the link.
    EXPECT_FALSE(Page("http://host/dir/mailto:me@host/"));
    EXPECT_FALSE(Page("http://host/dir/MailTo:me@host/"));
}

TEST_F(AcceptLinkTest, CurrentSiteLooksForTheSiteRootAnywhere) {
    profile.PageLocation = 1;
    EXPECT_TRUE(Page("http://host/other/x.htm"));
    EXPECT_FALSE(Page("http://host:80/x.htm"));
    EXPECT_FALSE(Page("http://HOST/x.htm"));
    EXPECT_TRUE(Page("http://other/go?u=http://host/"));
}

TEST_F(AcceptLinkTest, CurrentDirectoryNeedsTheStartDirectoryAsPrefix) {
    // Location 0 wants the start directory as a case-sensitive prefix, and an unknown location
    // value refuses the link.
    profile.PageLocation = 0;
    EXPECT_TRUE(Page("http://host/dir/sub/x.htm"));
    EXPECT_FALSE(Page("http://host/x.htm"));
    EXPECT_FALSE(Page("http://host/DIR/x.htm"));
    profile.PageLocation = 7;
    EXPECT_FALSE(Page("http://host/dir/x.htm"));
}

// The two schemes of one host are one site: an https link lies where its http twin would.
TEST_F(AcceptLinkTest, SecureLinksPassWhereTheirHttpTwinWouldWhenAllowed) {
    const struct {
        const char* url;
        int location;
        QByteArray start;
        bool allowed, accepted;
    } cases[] = {
        {"https://host/dir/x.htm", 0, "http://host/dir/", true, true},
        {"https://host/x.htm", 0, "http://host/dir/", true, false},
        {"https://host/other/x.htm", 1, "http://host/dir/", true, true},
        {"http://host/other/x.htm", 1, "https://host/dir/", true, true},
        {"https://elsewhere/x.htm", 1, "http://host/dir/", true, false},
        {"https://host:8443/x.htm", 1, "http://host/dir/", true, false},
        {"https://elsewhere/x.htm", 2, "http://host/dir/", true, true},
        {"https://host/dir/x.htm", 2, "http://host/dir/", false, false},
    };
    // Each case builds its own LinkFilter and allows or refuses https for that case alone; a
    // different port makes another site.
    for (const auto& c : cases) {
        profile.PageLocation = quint8(c.location);
        LinkFilter filter(profile, c.start);
        filter.SetAllowSecure(c.allowed);
        EXPECT_EQ(filter.Accept(c.url, 1, "HTML"), c.accepted) << c.url << " from " << c.start.constData();
    }
}

// Pages follow PageLocation and resources follow ResourceLocation, whatever their group.
TEST_F(AcceptLinkTest, PagesAndResourcesHaveTheirOwnLocation) {
    profile.PageLocation = 0;
    profile.ResourceLocation = 2;
    EXPECT_FALSE(Page("http://other/x.htm"));
    EXPECT_TRUE(Resource("http://other/x.gif"));
    EXPECT_TRUE(Resource("http://other/x.zip", ""));
}

} // namespace
