#include "pages/LinkConversion.h"
#include "profiles/TTKProfile.h"
#include "pages/LocalNames.h"
#include "pages/UrlUtils.h"

#include <QDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

struct ConvertCase {
    const char* target;
    const char* link;
};

// Converted links from pages in http://host/a/.
class ConvertedLinkTest : public ::testing::TestWithParam<ConvertCase> {};

TEST_P(ConvertedLinkTest, LeadsToTheLocalCopy) {
    EXPECT_EQ(ConvertedLink(GetParam().target, "http://host/a/"), QByteArray(GetParam().link));
}

INSTANTIATE_TEST_SUITE_P(
    FromHostA, ConvertedLinkTest,
    ::testing::Values(
        ConvertCase{"http://host/a/x.htm", "x.htm"}, ConvertCase{"http://host/a/b/x.htm", "b/x.htm"},
        ConvertCase{"http://host/c/x.htm", "../c/x.htm"}, ConvertCase{"http://host/x.htm", "../x.htm"},
        ConvertCase{"http://other/d/x.htm", "../../other/d/x.htm"},
        ConvertCase{"http://host/a/sub/", "sub/index.htm"}, ConvertCase{"http://host/a/", "index.htm"},
        // The query becomes part of the name; "¿" is written as a browser reads it.
        ConvertCase{"http://host/a/s.cgi?x=1", "s.cgi%C2%BFx=1.html"},
        ConvertCase{"http://host/a/i.cgi?f=gif", "i.cgi%C2%BFf=gif.gif"},
        ConvertCase{"http://host/a/i.cgi?f=jpg", "i.cgi%C2%BFf=jpg.jpg"},
        ConvertCase{"http://host/a/q?u=/b/c?d", "q%C2%BFu=%C2%A1b%C2%A1c%C2%BFd.html"},
        ConvertCase{"http://host/a/p.asp", "p.html"}, ConvertCase{"http://host/a/P.ASP", "P.html"},
        ConvertCase{"http://host/a/p.shtml", "p.html"}, ConvertCase{"http://host/a/p.phtml", "p.html"},
        ConvertCase{"http://host/a/x.htm#part", "x.htm#part"},
        ConvertCase{"http://host/a/my%20page.htm", "my page.htm"},
        ConvertCase{"http://host/A/x.htm", "../A/x.htm"},
        ConvertCase{"http://host/a/x*y|z.htm", "x%C2%B0y%C2%A6z.htm"},
        ConvertCase{"http://host/a/t%3Ax.htm", "t%C2%A6x.htm"},
        // A "%" that is part of the name must reach the disk as "%".
        ConvertCase{"http://host/a/100%25.htm", "100%2525.htm"},
        ConvertCase{"http://host/a/e\xE9t\xE9.htm", "e%C3%A9t%C3%A9.htm"},
        ConvertCase{"http://host/a/r.cgi?a=1&amp;b=2", "r.cgi%C2%BFa=1%26b=2.html"},
        // The empty address (a link that did not resolve) climbs above the hosts.
        ConvertCase{"", "../../index.htm"}));

// A converted link, followed from the folder of the page it stands on, must reach the file the
// target is saved as, whatever the target's port, query, "#" or extension.
struct AgreeCase {
    const char* target;
    const char* base;
    const char* link;
    const char* file; // below the folder of the copy
};

class LinksAndFilesAgree : public ::testing::TestWithParam<AgreeCase> {};

TEST_P(LinksAndFilesAgree, TheLinkLeadsToTheSavedFile) {
    const AgreeCase& c = GetParam();
    const QByteArray link = ConvertedLink(c.target, c.base);
    EXPECT_EQ(link, QByteArray(c.link));
    const QString saved = LocalFileName("/c/", c.base, c.target);
    EXPECT_EQ(saved, "/c/" + QString::fromUtf8(c.file));
    const QString pageFolder = "/c/" + LocalLocation::OfDirectory(c.base).RelativePath();
    const QString followed = QUrl::fromPercentEncoding(CutFragment(link));
    EXPECT_EQ(QDir::cleanPath(pageFolder + "/" + followed), saved);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LinksAndFilesAgree,
    ::testing::Values(
        // A server on another port is another site, with a folder of its own; port 80 is the
        // default and keeps the plain host name.
        AgreeCase{"http://127.0.0.1:28135/index.htm", "http://127.0.0.1:28134/",
                  "../127.0.0.1+28135/index.htm", "127.0.0.1+28135/index.htm"},
        AgreeCase{"http://127.0.0.1:28134/index.htm", "http://127.0.0.1:28134/", "index.htm",
                  "127.0.0.1+28134/index.htm"},
        AgreeCase{"http://host/a/x.htm", "http://host:8080/a/", "../../host/a/x.htm", "host/a/x.htm"},
        AgreeCase{"http://host:80/a/x.htm", "http://host/a/", "x.htm", "host/a/x.htm"},
        AgreeCase{"http://host:080/a/x.htm", "http://host/a/", "x.htm", "host/a/x.htm"},
        // "#" in a query: the fragment follows the file's name.
        AgreeCase{"http://host/a/page.cgi?x=1#frag", "http://host/a/", "page.cgi%C2%BFx=1.html#frag",
                  "host/a/page.cgi¿x=1.html"},
        AgreeCase{"http://host/a/i.cgi?f=1#=gif", "http://host/a/", "i.cgi%C2%BFf=1.html#=gif",
                  "host/a/i.cgi¿f=1.html"},
        AgreeCase{"http://host/a/p.htm#x?y=1", "http://host/a/", "p.htm#x?y=1", "host/a/p.htm"},
        // Server pages: the whole extension counts; ".asp", ".shtml" and ".phtml" become ".html",
        // the others are named as HTML after their own name.
        AgreeCase{"http://host/a/v.aspx", "http://host/a/", "v.aspx.html", "host/a/v.aspx.html"},
        AgreeCase{"http://host/a/V.ASPX", "http://host/a/", "V.ASPX.html", "host/a/V.ASPX.html"},
        AgreeCase{"http://host/a/v.php", "http://host/a/", "v.php.html", "host/a/v.php.html"},
        AgreeCase{"http://host/a/v.jsp", "http://host/a/", "v.jsp.html", "host/a/v.jsp.html"},
        AgreeCase{"http://host/a/v.cfm", "http://host/a/", "v.cfm.html", "host/a/v.cfm.html"},
        AgreeCase{"http://host/a/v.asp", "http://host/a/", "v.html", "host/a/v.html"},
        AgreeCase{"http://host/a/v.aspx?id=3", "http://host/a/", "v.aspx%C2%BFid=3.html",
                  "host/a/v.aspx¿id=3.html"},
        AgreeCase{"http://host/a/v.asp?id=3", "http://host/a/", "v.html%C2%BFid=3.html",
                  "host/a/v.html¿id=3.html"},
        AgreeCase{"http://host/a/x.aspnet.htm", "http://host/a/", "x.aspnet.htm", "host/a/x.aspnet.htm"},
        AgreeCase{"http://host/a/get.cgi?f=a.asp", "http://host/a/", "get.cgi%C2%BFf=a.asp.html",
                  "host/a/get.cgi¿f=a.asp.html"}));

TEST(RelativeLocalLink, ServerPageNamesChangeOnlyInTheFileName) {
    // A host or directory holding ".asp" keeps its name on disk, so the link must keep it too.
    EXPECT_EQ(RelativeLocalLink("http://www.aspnet.test/x.htm", "http://host/a/"),
              "../../www.aspnet.test/x.htm");
    EXPECT_EQ(LocalFileName("/c/", "http://host/a/", "http://www.aspnet.test/x.htm"),
              "/c/www.aspnet.test/x.htm");
    EXPECT_EQ(RelativeLocalLink("http://host/a/d.asp/x.htm", "http://host/a/"), "d.asp/x.htm");
}

TEST(RelativeLocalLink, DoubleSlashesAndDotSegmentsCountAsTheFolderTheyLeadTo) {
    // The page of http://host/a//b/ is saved in host/a/b, two levels below the host.
    EXPECT_EQ(RelativeLocalLink("http://other/x.htm", "http://host/a//b/"), "../../../other/x.htm");
    EXPECT_EQ(RelativeLocalLink("http://host/a/x.htm", "http://host/a/../b/"), "../a/x.htm");
    EXPECT_EQ(RelativeLocalLink("http://host/a/b/../../../../x.htm", "http://host/"), "x.htm");
    EXPECT_EQ(RelativeLocalLink("http://host/a/%2e%2e/x.htm", "http://host/"), "x.htm");
}

TEST(RelativeLocalLink, DotHostsAndDotFilesStayNames) {
    EXPECT_EQ(RelativeLocalLink("http://../x.htm", "http://host/"), "../_/x.htm");
    EXPECT_EQ(RelativeLocalLink("http://%2e%2E/x.htm", "http://host/"), "../_/x.htm");
    EXPECT_EQ(RelativeLocalLink("http://host/a/..", "http://host/a/"), "__");
}

TEST(RelativeLocalLink, BlanksAtTheEndsAreEncoded) {
    EXPECT_EQ(RelativeLocalLink("http://host/a/x.htm%20", "http://host/a/"), "x.htm%20");
    EXPECT_EQ(RelativeLocalLink("http://host/a/%20x.htm", "http://host/a/"), "%20x.htm");
    EXPECT_EQ(RelativeLocalLink("http://host/a/b%20c/x.htm", "http://host/a/"), "b c/x.htm");
}

TEST(RelativeLocalLink, ALongNameIsShortenedKeepingItsExtension) {
    const QByteArray longName = QByteArray(300, 'n');
    const QByteArray link = RelativeLocalLink("http://host/a/" + longName + ".htm", "http://host/a/");
    EXPECT_EQ(link.size(), 255);
    EXPECT_TRUE(link.endsWith(".htm"));
    EXPECT_TRUE(link.startsWith(QByteArray(200, 'n')));
    // Names that differ only beyond the cut stay apart.
    const QByteArray other = RelativeLocalLink("http://host/a/" + longName + "x.htm", "http://host/a/");
    EXPECT_NE(link, other);
    EXPECT_EQ(other.size(), 255);
    // A query's type suffix survives the cut.
    const QByteArray query = RelativeLocalLink("http://host/a/s.cgi?q=" + longName, "http://host/a/");
    EXPECT_TRUE(query.endsWith(".html"));
}

TEST(RelativeLocalLink, TwoByteCharactersCountInTheLengthLimit) {
    // 200 "*" become 200 degree signs: 400 bytes on disk.
    const QByteArray target = "http://host/a/" + QByteArray(200, '*') + ".htm";
    const QString file = LocalFileName("/c/", "http://host/a/", target);
    const QString name = file.mid(file.lastIndexOf('/') + 1);
    EXPECT_LE(name.toUtf8().size(), 255);
    EXPECT_TRUE(name.endsWith(".htm"));
    EXPECT_EQ(RelativeLocalLink(target, "http://host/a/"), LocalLocation::EncodeForLink(name));
}

TEST(SanitizeLocalName, AppliesTheReplacementsInOrder) {
    EXPECT_EQ(SanitizeLocalName("a/b?c/d?e"), "a/b\xBF"
                                              "c\xA1"
                                              "d\xBF"
                                              "e");
    EXPECT_EQ(SanitizeLocalName("my%20page &amp; &AMP; x%3ay%3A|*:"), "my page & & x\xA6y\xA6\xA6\xB0\xA6");
    EXPECT_EQ(SanitizeLocalName("a//b"), "a/b");
    // "//" after a "?" has become two 0xA1 bytes before the last rule runs.
    EXPECT_EQ(SanitizeLocalName("q?//"), "q\xBF\xA1\xA1");
}

TEST(ConvertOptions, FollowedAndUnfollowedLinksByTheProfile) {
    TTKProfile profile;
    profile.ConvertFollowedLinks = 1;
    EXPECT_TRUE(ConvertFollowed(profile));
    profile.ConvertFollowedLinks = 0;
    EXPECT_FALSE(ConvertFollowed(profile));

    const QByteArray start = "http://host/a/";
    profile.ConvertUnfollowedLinks = 1;
    EXPECT_TRUE(ConvertUnfollowed(profile, "http://host/z/y.htm", start));
    EXPECT_EQ(ConvertedLink("http://host/z/y.htm", start), "../z/y.htm");
    EXPECT_FALSE(ConvertUnfollowed(profile, "http://other/y.htm", start));
    EXPECT_FALSE(ConvertUnfollowed(profile, "http://HOST/y.htm", start));
    profile.ConvertUnfollowedLinks = 2;
    EXPECT_TRUE(ConvertUnfollowed(profile, "http://other/y.htm", start));
    profile.ConvertUnfollowedLinks = 0;
    EXPECT_FALSE(ConvertUnfollowed(profile, "http://host/z/y.htm", start));
}

} // namespace
