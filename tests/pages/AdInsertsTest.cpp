/*
 * Checks the ad inserts. InsertBanner puts a banner block right after the first BODY tag's ">" and
 * a layer block right before the first closing BODY tag, finding tags by a case-blind prefix match
 * after skipping blanks and quotes. AdFramesetText builds a two-row frameset page with the ad
 * frame on top and the target below, its quotes, ampersand and angle brackets escaped.
 * WriteAdFrameset writes that page over an existing file.
 */
#include "pages/AdInserts.h"
#include "pages/PageFile.h"
#include "platform/Endpoints.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The banner address is passed explicitly so the expected blocks can spell it out; it is the same
// address both block builders below contain.
const QByteArray kBanner = "http://ads.test/ads/btk468_60.htm";

// The block expected after the opening BODY tag, with CRLF line ends and the banner as the IFRAME
// source.
QByteArray BannerBlock() {
    return "\r\n<!-- Quenby Tarvik Ad Banner Insert -->\r\n"
           "<TABLE width=100% border=\"0\" cellpadding=\"0\" cellspacing=\"0\">\r\n"
           "<TR>\r\n"
           "<TD>\r\n"
           "<ILAYER id=ad1 visibility=hidden height=60></ILAYER>\r\n"
           "<NOLAYER>\r\n"
           "<IFRAME SRC=\"http://ads.test/ads/btk468_60.htm\" width=\"100%\" height=\"60\" marginwidth=0 "
           "marginheight=0 hspace=0 vspace=0 frameborder=0 scrolling=no></IFRAME>\r\n"
           "</NOLAYER>\r\n"
           "</TD>\r\n"
           "</TR>\r\n"
           "</TABLE>\r\n"
           "<!-- End of Quenby Tarvik Ad Banner Insert-->\r\n";
}

// The block expected just before the closing BODY tag; it loads the same address in a layer.
QByteArray LayerBlock() {
    return "\r\n<layer src=\"http://ads.test/ads/btk468_60.htm\" visibility=hidden id=a1 width=600 "
           "onload=\"moveToAbsolute(ad1.pageX,ad1.pageY); "
           "a1.clip.height=60;visibility='show';\"></layer>\r\n";
}

TEST(InsertBanner, PutsTheBlocksAfterBodyAndBeforeItsEnd) {
    QByteArray page = "<html><body bgcolor=white>Hi</body></html>";
    InsertBanner(page, kBanner);
    EXPECT_EQ(page, "<html><body bgcolor=white>" + BannerBlock() + "Hi" + LayerBlock() + "</body></html>");
}

TEST(InsertBanner, FindsTagsLikeTheScanner) {
    struct Case {
        QByteArray page;
        QByteArray expected;
    } cases[] = {
        // Prefix match, any case, blanks and quotes skipped after "<".
        {"<BODYX>a", "<BODYX>" + BannerBlock() + "a"},
        {"< \"Body>a<\n/BODY></ body>",
         "< \"Body>" + BannerBlock() + "a" + LayerBlock() + "<\n/BODY></ body>"},
        // A tab is not skipped, so this is no BODY tag.
        {"<\tbody>a", "<\tbody>a"},
        // A BODY tag without ">" gets no banner block, the closing tag still gets the layer.
        {"x</body><body", "x" + LayerBlock() + "</body><body"},
        {"<html>no body</html>", "<html>no body</html>"},
        // Only the first tags count.
        {"<body>1</body><body>2</body>",
         "<body>" + BannerBlock() + "1" + LayerBlock() + "</body><body>2</body>"},
    };
    // Each case starts from a fresh copy of its page, so no insertion feeds the next case.
    for (Case& c : cases) {
        QByteArray page = c.page;
        InsertBanner(page, kBanner);
        EXPECT_EQ(page, c.expected) << c.page.constData();
    }
}

// Without an address argument, both blocks use the page banner endpoint.
TEST(InsertBanner, UsesThePageBannerEndpoint) {
    QByteArray page = "<body></body>";
    InsertBanner(page);
    EXPECT_TRUE(page.contains("<IFRAME SRC=\"" + EndpointURL(Endpoint::PageBanner) + "\""));
    EXPECT_TRUE(page.contains("<layer src=\"" + EndpointURL(Endpoint::PageBanner) + "\""));
}

TEST(AdFrameset, WritesTheFramesetAroundTheTarget) {
    const QByteArray expected = "\n<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML//EN\">\n"
                                "<HTML>\n"
                                "<FRAMESET FRAMEBORDER=NO FRAMESPACING=0 ROWS=\"60,*\" BORDER=NO>\n"
                                "  <FRAME SRC=\"AD\" MARGINHEIGHT=0 MARGINWIDTH=0 SCROLLING=NO>\n"
                                "  <FRAME SRC=\"http://host/a?x=&quot;1&quot;&amp;y=&lt;b&gt;\xE9\" "
                                "MARGINHEIGHT=0 MARGINWIDTH=0 SCROLLING=YES>\n"
                                "  </FRAMESET>\n"
                                "</FRAMESET>\n"
                                "<NOFRAMES>\n"
                                "<BODY BGPROPERTIES=\"FIXED\" BGCOLOR=\"#FFFFFF\">\n"
                                "<BLOCKQUOTE><FONT FACE=\"VERDANA,ARIAL,HELVETICA\" SIZE=\"2\">\n"
                                "<P><B>Panoview</B>\n"
                                "<P>Your browser does not support frames.<BR>\n"
                                "</FONT></BLOCKQUOTE>\n"
                                "</BODY>\n"
                                "</NOFRAMES>\n"
                                "</HTML>";
    // The non-ASCII byte in the target is copied as is, while the quotes, ampersand and angle
    // brackets become entities.
    EXPECT_EQ(AdFramesetText("http://host/a?x=\"1\"&y=<b>\xE9", "AD"), expected);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("Tarvik.htm");
    // The older file is longer than the new text, so comparing the whole file below shows that no
    // leftover bytes are kept.
    ASSERT_TRUE(WritePageFile(path, "an older, much longer frameset file"));
    ASSERT_TRUE(WriteAdFrameset("http://host/", path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Called without an ad address, WriteAdFrameset puts the frame banner endpoint in the top
    // frame.
    EXPECT_EQ(file.readAll(), AdFramesetText("http://host/", EndpointURL(Endpoint::FrameBanner)));
}

} // namespace
