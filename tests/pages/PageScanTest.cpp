#include "pages/PageScan.h"

#include "profiles/TTKProfile.h"
#include "pages/FileTypeGroups.h"
#include "pages/LinkConversion.h"
#include "pages/UrlUtils.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QHash>

namespace {

// A page at http://host/a/p.htm of a task started at http://host/a/, with a queue that holds
// the addresses it was given (compared ignoring case, kept in the spelling first given).
class PageScanTest : public ::testing::Test {
protected:
    PageScanTest() {
        profile.PageLocation = 1;
        profile.ResourceLocation = 2;
        profile.Depth = -1;
        profile.ConvertFollowedLinks = 1;
        profile.ConvertUnfollowedLinks = 1;
        groups.Append("HTML", ".htm;.html;");
        groups.Append("Images", ".gif;.jpg;");
        groups.Append("Java", ".class;");
    }

    PageScan::Result Scan(const QByteArray& text) {
        PageScan scan(
            profile, groups, "http://host/a/",
            [this](const FoundLink& link) {
                links << link;
                const QString key = QString::fromLatin1(link.URL).toLower();
                if (queue.contains(key))
                    return false;
                queue.insert(key, link.URL);
                return true;
            },
            {}, [this](const QByteArray& url) { return queue.value(QString::fromLatin1(url).toLower()); });
        return scan.Scan(text, page);
    }

    QList<QByteArray> Urls() const {
        QList<QByteArray> urls;
        for (const FoundLink& link : links)
            urls << link.URL;
        return urls;
    }

    TTKProfile profile;
    FileTypeGroups groups;
    ScannedPage page{"http://host/a/p.htm", 0, 1};
    QList<FoundLink> links;
    QHash<QString, QByteArray> queue;
};

TEST_F(PageScanTest, BaseTagIsRemovedAndResolvesTheLinks) {
    const PageScan::Result result = Scan("<head><BASE HREF=\"http://host/dir/\"></head><a href=x.htm>X</a>");
    EXPECT_EQ(result.PageBase, "http://host/dir/");
    ASSERT_EQ(links.size(), 1);
    EXPECT_EQ(links[0].URL, "http://host/dir/x.htm");
    EXPECT_EQ(links[0].BaseURL, "http://host/dir/");
    // The saved page has no BASE tag and lies in its own directory: its link leads from there.
    EXPECT_EQ(result.Text, "<head></head><a href=../dir/x.htm>X</a>");
}

TEST_F(PageScanTest, BaseTagRules) {
    struct Case {
        const char* text;
        const char* base;
        const char* saved;
    } cases[] = {
        // A base naming a document stands for its directory.
        {"<base href=\"http://host/dir/index.htm\">x", "http://host/dir/", "x"},
        {"<base href=\"http://host\">x", "http://host/", "x"},
        {"<base href=sub/>x", "http://host/a/sub/", "x"},
        // No saved page keeps a BASE that leads online: a BASEFONT before it is no BASE tag, and
        // of two BASE tags the first declares the base and both go.
        {"<basefont size=3><base href=\"http://host/dir/\">x", "http://host/dir/", "<basefont size=3>x"},
        {"<BASEFONT><BASE HREF=http://host/d/><BASE\nHREF=\"http://other/e/\">x", "http://host/d/",
         "<BASEFONT>x"},
        {"<base target=_top><base href=\"http://host/dir/\">x", "http://host/dir/", "<base target=_top>x"},
        {"<base-x href=\"http://host/dir/\">x", "", "<base-x href=\"http://host/dir/\">x"},
        // A BASE without an address leads nowhere and stays.
        {"<base target=_top>x", "", "<base target=_top>x"},
        {"<base href=\"http://host/d/\"", "", "<base href=\"http://host/d/\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        QByteArray text = c.text;
        EXPECT_EQ(PageScan::TakeBase(text, "http://host/a/p.htm"), c.base);
        EXPECT_EQ(text, c.saved);
    }
}

TEST(PageScanTitle, TextBetweenTheTitleTags) {
    struct Case {
        const char* text;
        const char* title;
    } cases[] = {
        {"<html><title>\r\n  My Site \r\n</title>", "My Site"},
        // 0xB6 is part of UTF-8 characters ("ö") and stays.
        {"<title>Sch\xC3\xB6n \xD0\xB6</title>", "Sch\xC3\xB6n \xD0\xB6"},
        {"<TITLE>Upper</Title>", "Upper"},
        {"<title lang=en>With attributes</title>", ""},
        {"</title><title>Reversed", ""},
        {"<title>Unclosed", ""},
        {"no title", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(PageScan::PageTitle(c.text), c.title);
    }
}

TEST_F(PageScanTest, ResultCarriesTheTitle) {
    EXPECT_EQ(Scan("<title>Start</title><a href=x.htm>").Title, "Start");
}

TEST_F(PageScanTest, WhichPassesRunByAggressiveParser) {
    const QByteArray text = "<a href=tag.htm>T</a><p title='quoted.htm'>"
                            "<script>u=\"script.htm\";</script>";
    struct Case {
        int aggressive;
        int passes;
        QList<QByteArray> urls;
    } cases[] = {
        {0, 10, {"http://host/a/tag.htm"}},
        {1, 12, {"http://host/a/tag.htm", "http://host/a/script.htm"}},
        // Unquoted values are not found without the tag passes; quoted strings are, anywhere.
        {2, 2, {"http://host/a/quoted.htm", "http://host/a/script.htm"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.aggressive);
        profile.AggressiveParser = quint8(c.aggressive);
        links.clear();
        queue.clear();
        const PageScan::Result result = Scan(text);
        EXPECT_EQ(result.Passes.size(), c.passes);
        EXPECT_EQ(Urls(), c.urls);
    }
}

TEST_F(PageScanTest, EverySpellingOfALinkLeadsToTheFileOfTheItemTheQueueHolds) {
    // The queue counts addresses that differ only in letter case as one item, fetched once and
    // saved under the spelling queued first; on a case-sensitive disk only that file exists.
    for (const QByteArray url : {"http://host/a/dq.htm", "http://host/a/x.htm", "http://host/a/sub2/y.htm"})
        queue.insert(QString::fromLatin1(url).toLower(), url);
    struct Case {
        const char* link;
        const char* converted;
    } cases[] = {
        {"DQ.HTM", "dq.htm"},
        {"/A/x.htm", "x.htm"},
        {"Sub2/Y.htm", "sub2/y.htm"},
        {"DQ.HTM#top", "dq.htm#top"},
        // Queued from this page: later spellings follow the first.
        {"New.htm", "New.htm"},
        {"NEW.HTM", "New.htm"},
        {"../a/new.htm#x", "New.htm#x"},
        // What the queue does not hold keeps its own spelling.
        {"Other.htm", "Other.htm"},
    };
    QByteArray text;
    QByteArray expected;
    for (const Case& c : cases) {
        text += "<a href=\"" + QByteArray(c.link) + "\">x</a>\n";
        expected += "<a href=\"" + QByteArray(c.converted) + "\">x</a>\n";
    }
    EXPECT_EQ(Scan(text).Text, expected);
    EXPECT_EQ(queue.value("http://host/a/new.htm"), "http://host/a/New.htm");
}

TEST_F(PageScanTest, TheFragmentFollowsTheConvertedNameAndIsNoPartOfTheQueuedAddress) {
    struct Case {
        const char* link;
        const char* queued;
        const char* converted;
    } cases[] = {
        {"x.htm#part", "http://host/a/x.htm", "x.htm#part"},
        {"page.cgi?x=1#frag", "http://host/a/page.cgi?x=1", "page.cgi%C2%BFx=1.html#frag"},
        {"i.cgi?f=1#=gif", "http://host/a/i.cgi?f=1", "i.cgi%C2%BFf=1.html#=gif"},
        // A last segment without extension names a directory, with or without its fragment.
        {"sub#top", "http://host/a/sub/", "sub/index.htm#top"},
        {"more/#top", "http://host/a/more/", "more/index.htm#top"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        links.clear();
        const PageScan::Result result = Scan("<a href=\"" + QByteArray(c.link) + "\">x</a>");
        ASSERT_EQ(links.size(), 1);
        EXPECT_EQ(links[0].URL, c.queued);
        EXPECT_EQ(result.Text, "<a href=\"" + QByteArray(c.converted) + "\">x</a>");
    }
}

// A page whose links some passes could meet twice: an AREA tag (the A pass and its own), a tag
// written by a script (a tag pass and a string pass), a quoted string inside another. In the
// template, "[[link]]" is a link as the server sent it; the saved page has its conversion there.
// Each link is judged once, by the first pass that finds it, from the server's text, and
// converted once: no pass reads another's conversion as a link.
TEST_F(PageScanTest, ALinkIsJudgedAndConvertedOnceFromTheServersText) {
    struct Found {
        int pass;
        const char* url;
    };
    struct Case {
        int aggressive;
        const char* page;
        QList<Found> found;
    } cases[] = {
        {1,
         "<map name=m><area shape=rect href=\"[[sch\xC3\xB6n/p.htm]]\"><area href=\"[[x&amp;y.htm]]\"></map>\r\n"
         "<script>document.write('<a href=\"[[q.cgi?p=9]]\">q</a>');</script>",
         {{2, "http://host/a/sch\xC3\xB6n/p.htm"}, {2, "http://host/a/x&y.htm"}, {2, "http://host/a/q.cgi?p=9"}}},
        {0, "<map><area href=\"[[s.cgi?x=1]]\"></map>", {{2, "http://host/a/s.cgi?x=1"}}},
        {1, "<a href=\"[[s.cgi?x=1]]\">s</a><map><area href=[[s.cgi?x=1]]></map>",
         {{2, "http://host/a/s.cgi?x=1"}, {2, "http://host/a/s.cgi?x=1"}}},
        {1, "<script>x=\"[[img/c.gif]]\"; document.write('<img src=\"[[img/c.gif]]\">');</script>",
         {{3, "http://host/a/img/c.gif"}, {12, "http://host/a/img/c.gif"}}},
        {1, "<script>document.write(\"<frame src='[[f.htm]]'>\");</script>", {{1, "http://host/a/f.htm"}}},
        {2, "<a href=\"[[p.htm]]\" onclick=\"go('[[t.htm]]')\">", {{11, "http://host/a/t.htm"}, {12, "http://host/a/p.htm"}}},
        {2, "<script>s=\"'[[u.cgi?v=1]]'\";</script>", {{11, "http://host/a/u.cgi?v=1"}}},
    };
    const LocalLocation folder = LocalLocation::OfDirectory("http://host/a/");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        QByteArray sent;
        QByteArray saved;
        const QByteArray page = c.page;
        for (qsizetype at = 0;;) {
            const qsizetype open = page.indexOf("[[", at);
            const qsizetype close = page.indexOf("]]", open + 2);
            if (open < 0 || close < 0) {
                sent += page.mid(at);
                saved += page.mid(at);
                break;
            }
            const QByteArray link = page.mid(open + 2, close - open - 2);
            sent += page.mid(at, open - at) + link;
            saved += page.mid(at, open - at) + ConvertedLink(ResolveHttpLink(link, "http://host/a/"), folder);
            at = close + 2;
        }
        profile.AggressiveParser = quint8(c.aggressive);
        links.clear();
        queue.clear();
        const PageScan::Result result = Scan(sent);
        EXPECT_EQ(result.Text, saved);
        // A local name encoded a second time would show its "%" encoded.
        EXPECT_FALSE(result.Text.contains("%25"));
        QList<QPair<int, QByteArray>> found;
        for (const FoundLink& link : links)
            found.append({link.Pass, link.URL});
        QList<QPair<int, QByteArray>> expected;
        for (const Found& f : c.found)
            expected.append({f.pass, QByteArray(f.url)});
        EXPECT_EQ(found, expected);
    }
}

TEST_F(PageScanTest, CandidateFields) {
    page = {"http://host/a/p.htm", 2, 1};
    Scan("<frameset><frame src=f.htm></frameset><a href=\"n.htm#top\">\r\n Next\r\n</a>"
         "<img src=i.gif><meta http-equiv=refresh content=\"0; URL=r.htm\">");
    ASSERT_EQ(links.size(), 4);
    const FoundLink& frame = links[0];
    EXPECT_EQ(frame.URL, "http://host/a/f.htm");
    EXPECT_TRUE(frame.IsFrame);
    EXPECT_EQ(frame.Level, 3);
    EXPECT_EQ(frame.TestLevel, 2); // a page by a source attribute: the page's own level
    EXPECT_EQ(frame.FileType, "HTML");
    EXPECT_EQ(frame.Referrer, "http://host/a/p.htm");

    const FoundLink& anchor = links[1];
    EXPECT_EQ(anchor.URL, "http://host/a/n.htm");
    EXPECT_EQ(anchor.Link, "n.htm#top");
    EXPECT_EQ(anchor.Title, "Next");
    EXPECT_FALSE(anchor.IsFrame);
    EXPECT_EQ(anchor.TestLevel, 3);

    const FoundLink& image = links[2];
    EXPECT_EQ(image.FileType, "Images");
    EXPECT_EQ(image.TestLevel, 3); // a resource by SRC is not a page: one level down
    EXPECT_EQ(image.Level, 3);

    const FoundLink& refresh = links[3];
    EXPECT_EQ(refresh.URL, "http://host/a/r.htm");
    EXPECT_EQ(refresh.TestLevel, 2);
}

TEST_F(PageScanTest, DepthZeroStillFetchesFramesAndImages) {
    profile.Depth = 0;
    const PageScan::Result result = Scan("<frame src=f.htm><a href=\"http://host/a/n.htm\"><img src=i.gif>");
    EXPECT_EQ(Urls(), (QList<QByteArray>{"http://host/a/f.htm", "http://host/a/i.gif"}));
    // The refused page link lies on the current site: converted as an unfollowed link.
    EXPECT_EQ(result.Text, "<frame src=f.htm><a href=\"n.htm\"><img src=i.gif>");
}

TEST_F(PageScanTest, MappedPagesMapTheirPagesAndListTheirResources) {
    page.Mark = 2;
    Scan("<a href=n.htm><img src=i.gif>");
    ASSERT_EQ(links.size(), 2);
    EXPECT_EQ(links[0].Mark, 2);
    EXPECT_EQ(links[1].Mark, 0);
}

TEST_F(PageScanTest, FragmentsMailAndOtherSchemes) {
    profile.ConvertUnfollowedLinks = 2;
    const QByteArray text = "<a href=#top>T</a><a href=\"x.htm#part\">X</a><a href=\"mailto:me@host\">M</a>"
                            "<a href=\"javascript:go()\">J</a><a href=\"ftp://host/f.zip\">F</a>"
                            "<a href=\"news:group\">N</a><a href=\"HTTP://host/a/up.htm\">U</a>";
    const PageScan::Result result = Scan(text);
    // Only http addresses are followed; "#" links are not even looked at. The site is recognised
    // with exact case, so the upper-case address counts as another site (and is converted as an
    // unfollowed link).
    EXPECT_EQ(Urls(), (QList<QByteArray>{"http://host/a/x.htm"}));
    EXPECT_EQ(result.Text, "<a href=#top>T</a><a href=\"x.htm#part\">X</a><a href=\"mailto:me@host\">M</a>"
                           "<a href=\"javascript:go()\">J</a><a href=\"ftp://host/f.zip\">F</a>"
                           "<a href=\"news:group\">N</a><a href=\"up.htm\">U</a>");
    EXPECT_EQ(result.LinkCount, 1);
}

TEST_F(PageScanTest, UnfollowedLinksWithinTheSiteAreConverted) {
    profile.PageLocation = 0; // current directory only
    const PageScan::Result result =
        Scan("<a href=\"http://host/z/y.htm\">in site</a><a href=\"http://other/y.htm\">away</a>");
    EXPECT_TRUE(links.isEmpty());
    EXPECT_EQ(result.Text, "<a href=\"../z/y.htm\">in site</a><a href=\"http://other/y.htm\">away</a>");

    profile.ConvertUnfollowedLinks = 0;
    EXPECT_EQ(Scan("<a href=\"http://host/z/y.htm\">").Text, "<a href=\"http://host/z/y.htm\">");
}

TEST_F(PageScanTest, FollowedLinksStayAsWrittenWhenNotConverted) {
    profile.ConvertFollowedLinks = 0;
    const QByteArray text = "<a href=\"http://host/a/b/x.htm\">";
    const PageScan::Result result = Scan(text);
    EXPECT_EQ(Urls(), (QList<QByteArray>{"http://host/a/b/x.htm"}));
    EXPECT_EQ(result.Text, text);
}

TEST_F(PageScanTest, AppletClassesLieBelowTheirCodeBase) {
    const PageScan::Result result =
        Scan("<applet codebase=classes code=Main.class></applet><applet code=\"http://host/a/Top.class\">");
    EXPECT_EQ(Urls(), (QList<QByteArray>{"http://host/a/classes/Main.class", "http://host/a/Top.class"}));
    EXPECT_EQ(links[0].BaseURL, "http://host/a/classes/");
    EXPECT_EQ(result.Text, "<applet codebase=classes code=Main.class></applet><applet code=\"Top.class\">");
}

TEST_F(PageScanTest, UnclosedTagEndsOnlyItsOwnPass) {
    const PageScan::Result result = Scan("<img src=i.gif><a href=x.htm");
    EXPECT_EQ(Urls(), (QList<QByteArray>{"http://host/a/i.gif"}));
    EXPECT_EQ(result.Passes.size(), 10);
}

TEST_F(PageScanTest, EmptyPageIsNotScanned) {
    const PageScan::Result result = Scan("");
    EXPECT_TRUE(result.Passes.isEmpty());
    EXPECT_TRUE(result.Text.isEmpty());
}

TEST_F(PageScanTest, TextThatIsNotMarkupYieldsNothing) {
    profile.AggressiveParser = 2;
    const QByteArray text = "plain 'text.htm' with \"quotes.htm\" and no tags";
    EXPECT_EQ(Scan(text).Text, text);
    EXPECT_TRUE(links.isEmpty());
}

TEST_F(PageScanTest, ProgressAfterEveryStepAndStatusText) {
    QList<QString> status;
    PageScan scan(
        profile, groups, "http://host/a/", [](const FoundLink&) { return true; },
        [&](int pass, const PassCounts& counts, bool ended) {
            if (pass == 2)
                status << (ended ? QString() : PageScan::ParsingStatusText(counts));
        });
    QByteArray text = "<a href=1.htm><a name=x><a href=\"#top\"><a href=2.htm>";
    scan.ExtractLinks(2, text, page, QByteArray());
    EXPECT_EQ(status,
              (QList<QString>{"Parsing... Links: 1  New Links: 1", "Parsing... Links: 1  New Links: 1",
                              "Parsing... Links: 1  New Links: 1", "Parsing... Links: 2  New Links: 2",
                              "Parsing... Links: 2  New Links: 2", ""}));
}

TEST_F(PageScanTest, ManyLinksAreAllRewritten) {
    QByteArray text = "<html><body>\r\n";
    QByteArray expected = text;
    for (int i = 0; i < 5000; ++i) {
        const QByteArray n = QByteArray::number(i);
        text += "<a href=\"http://host/a/d" + n + "/p.htm\">P" + n + "</a> <img src='http://host/i/" + n +
                ".gif'>\r\n";
        expected += "<a href=\"d" + n + "/p.htm\">P" + n + "</a> <img src='../i/" + n + ".gif'>\r\n";
    }
    const PageScan::Result result = Scan(text);
    EXPECT_EQ(result.Text, expected);
    EXPECT_EQ(result.LinkCount, 10000);
    EXPECT_EQ(result.NewLinkCount, 10000);
    ASSERT_EQ(links.size(), 10000);
    EXPECT_EQ(links[4999].Title, "P4999");
}

} // namespace
