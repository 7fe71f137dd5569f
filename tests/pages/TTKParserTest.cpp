#include "pages/TTKParser.h"
#include "ParserWalk.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

Links Pass(const QByteArray& text, const QByteArray& opener, const QByteArray& attr) {
    TTKParser parser(text, opener, ">", attr, TTKParser::TagMode);
    return WalkPass(parser);
}

// A text, the tag and attribute a pass looks for, and the links it must find.
struct PassCase {
    const char* text;
    const char* opener;
    const char* attr;
    Links expected;
};

template <std::size_t N> void ExpectPasses(const PassCase (&cases)[N]) {
    for (const PassCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Show(Pass(c.text, c.opener, c.attr)), Show(c.expected));
    }
}

TEST(TTKParserTags, TagNamesMatchAsPrefixesAfterSkippedCharacters) {
    const PassCase cases[] = {
        // A tag at the very start of the text counts like any other.
        {"<a href=page.htm>", "A", "HREF", {"page.htm"}},
        {"<ABBR href=x.htm>", "A", "HREF", {"x.htm"}},
        {"<AREA href=x.htm>", "A", "HREF", {"x.htm"}},
        {"<FRAMESET src=x.htm>", "FRAME", "SRC", {"x.htm"}},
        {"<BASEFONT href=x.htm>", "BASE", "HREF", {"x.htm"}},
        {"<IFRAME src=x.htm>", "FRAME", "SRC", {}},
        {"<b href=x.htm>", "A", "HREF", {}},
        {"</a href=x.htm>", "A", "HREF", {}},
        // Line breaks, blanks, quotes and "=" between "<" and the name are passed over; a tab is not.
        {"< a href=x.htm>", "A", "HREF", {"x.htm"}},
        {"<\r\n\"'=a href=x.htm>", "A", "HREF", {"x.htm"}},
        {"<\ta href=x.htm>", "A", "HREF", {}},
        {"<A HREF=X.HTM>", "a", "href", {"X.HTM"}},
        {"<a href=1.htm><img src=i.gif><A HREF=2.htm>", "A", "HREF", {"1.htm", "2.htm"}},
        // A "<" inside a tag starts a search of its own.
        {"<p <a href=x.htm>", "A", "HREF", {"x.htm"}},
    };
    ExpectPasses(cases);
}

TEST(TTKParserTags, AttributeNamesAndValueEnds) {
    const PassCase cases[] = {
        {"<a href=\"page.htm\">", "A", "HREF", {"page.htm"}},
        {"<a href='page.htm'>", "A", "HREF", {"page.htm"}},
        // A value ends at its first blank, also inside quotes.
        {"<a href=\"my page.htm\">", "A", "HREF", {"my"}},
        {"<a href='it''s.htm'>", "A", "HREF", {"it"}},
        {"<a href = \"x.htm\">", "A", "HREF", {"x.htm"}},
        {"<a\r\nhref=\r\nx.htm>", "A", "HREF", {"x.htm"}},
        // The name is a substring: LOWSRC satisfies SRC; an occurrence followed by another
        // letter does not count, the next one does.
        {"<img lowsrc=low.gif>", "IMG", "SRC", {"low.gif"}},
        {"<img srcset=a.gif src=b.gif>", "IMG", "SRC", {"b.gif"}},
        {"<img data-src=\"d.gif\">", "IMG", "SRC", {"d.gif"}},
        // The first acceptable SRC is followed by a quote and no "=": the tag yields nothing.
        {"<img alt=\"SRC\" src=x.gif>", "IMG", "SRC", {}},
        {"<a href\t=x.htm>", "A", "HREF", {}},
        {"<a href>", "A", "HREF", {}},
        {"<a href=>", "A", "HREF", {}},
        {"<a href=\"\">", "A", "HREF", {}},
        // The skipping stops right after a double quote: a blank after it leaves an empty value.
        {"<a href=\" x.htm\">", "A", "HREF", {}},
        {"<a href=\\\"x.htm\\\">", "A", "HREF", {"x.htm\\"}},
        // The name beyond the tag's ">" gives nothing, and is not taken from the next tag.
        {"<a name=top><b href=x.htm>", "A", "HREF", {}},
        {"<a name=top>text<a href=y.htm>", "A", "HREF", {"y.htm"}},
        {"<a href=x.htm>", "A", "HREF", {"x.htm"}},
        {"<meta http-equiv=\"refresh\" content=\"5; URL=next.htm\">", "META", "URL", {"next.htm"}},
        {"<body bgcolor=white background=\"bg.jpg\">", "BODY", "BACKGROUND", {"bg.jpg"}},
        // The word HREF in another value, followed by a blank, is the first acceptable one.
        {"<a title=HREF href=x.htm>", "A", "HREF", {}},
    };
    ExpectPasses(cases);
}

TEST(TTKParserTags, PositionsAreOneBased) {
    TTKParser parser("<a href=x.htm>Next</a>", "A", ">", "HREF", TTKParser::TagMode);
    EXPECT_EQ(parser.SearchPos, 1);
    EXPECT_EQ(parser.EndPos, 1);
    EXPECT_EQ(parser.NextLink(), "x.htm");
    EXPECT_EQ(parser.TagStart, 1);
    EXPECT_EQ(parser.SearchPos, 2); // the first letter of the name
    EXPECT_EQ(parser.TagEnd, 14);
    EXPECT_EQ(parser.EndPos, 14);
    EXPECT_EQ(parser.ValueStart, 9);
    EXPECT_EQ(parser.ValueEnd, 13);
    EXPECT_EQ(parser.CurrentValue, "x.htm");
    EXPECT_EQ(parser.GetLinkText(), "Next");

    // The next search starts after the ">"; "</a>" is not an A tag.
    EXPECT_TRUE(parser.NextLink().isEmpty());
    EXPECT_EQ(parser.TagStart, 0);
    EXPECT_EQ(parser.EndPos, 0);
    EXPECT_FALSE(parser.HasMore());
}

TEST(TTKParserTags, FindTagStopsAtTheNameAndReportsNoTag) {
    TTKParser parser("x < \"img src=a>", "IMG", ">", "SRC", TTKParser::TagMode);
    parser.FindTag();
    EXPECT_EQ(parser.TagStart, 3);
    EXPECT_EQ(parser.SearchPos, 6);
    parser.SearchPos = 7;
    parser.FindTag();
    EXPECT_EQ(parser.TagStart, 0);
}

TEST(TTKParserTags, UnclosedTagEndsThePass) {
    TTKParser parser("<a href=x.htm><a href=y.htm", "A", ">", "HREF", TTKParser::TagMode);
    EXPECT_EQ(parser.NextLink(), "x.htm");
    EXPECT_TRUE(parser.HasMore());
    EXPECT_TRUE(parser.NextLink().isEmpty());
    EXPECT_EQ(parser.TagStart, 15);
    EXPECT_EQ(parser.TagEnd, 0);
    EXPECT_EQ(parser.EndPos, 0);
    EXPECT_FALSE(parser.HasMore());
}

TEST(TTKParserTags, LinkTextIsCleanedAndReachesTheNextTag) {
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"<a href=x.htm>\r\n  N\xC3\xB6xt page \r\n</a>", "N\xC3\xB6xt page"},
        {"<a href=x.htm><img src=i.gif>Next</a>", ""},
        {"<a href=x.htm>to the end", "to the end"},
        {"<a href=x.htm></a>", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TTKParser parser(c.text, "A", ">", "HREF", TTKParser::TagMode);
        ASSERT_EQ(parser.NextLink(), "x.htm");
        EXPECT_EQ(parser.GetLinkText(), c.expected);
    }
}

TEST(TTKParserTags, TagAttributeReadsTheCurrentTagOnly) {
    TTKParser parser("<applet code=A.class><applet codebase=cls/ code=B.class>", "APPLET", ">", "CODE",
                     TTKParser::TagMode);
    EXPECT_EQ(parser.NextLink(), "A.class");
    EXPECT_TRUE(parser.TagAttribute("CODEBASE").isEmpty());
    EXPECT_EQ(parser.NextLink(), "B.class");
    EXPECT_EQ(parser.TagAttribute("CODEBASE"), "cls/");
    EXPECT_EQ(parser.CurrentValue, "B.class");
}

// Replacing a value moves the end of the find with the text, so the pass goes on right after
// the replaced tag whether the new text is longer, shorter or as long.
TEST(TTKParserReplace, EndMovesWithTheTextAndTheNextLinkIsFound) {
    const QByteArray text = "<a href=a.htm>A</a> <a href=\"b.htm\">B</a> <a href=c.htm>C</a>";
    struct Case {
        const char* replacement;
    } cases[] = {{"a-much-longer-name.htm"}, {"s"}, {"zzzz"}, {""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.replacement);
        TTKParser parser(text, "A", ">", "HREF", TTKParser::TagMode);
        Links found;
        do {
            const QByteArray link = parser.NextLink();
            if (link.isEmpty())
                continue;
            found << link;
            const qsizetype endBefore = parser.EndPos;
            const QByteArray replacement = QByteArray(c.replacement) + link.left(1);
            parser.ReplaceLink(replacement);
            EXPECT_EQ(parser.EndPos, endBefore + replacement.size() - link.size());
            EXPECT_EQ(parser.Text().at(parser.EndPos - 1), '>');
            EXPECT_EQ(parser.GetLinkText(), link.left(1).toUpper());
        } while (parser.HasMore());
        EXPECT_EQ(Show(found), Show({"a.htm", "b.htm", "c.htm"}));
        const QByteArray r = c.replacement;
        EXPECT_EQ(parser.Text(),
                  "<a href=" + r + "a>A</a> <a href=\"" + r + "b\">B</a> <a href=" + r + "c>C</a>");
    }
}

TEST(TTKParserReplace, NothingChangesWithoutAValueOrForTheSameText) {
    TTKParser parser("<a name=x><a href=y.htm>", "A", ">", "HREF", TTKParser::TagMode);
    EXPECT_TRUE(parser.NextLink().isEmpty());
    parser.ReplaceLink("inserted");
    EXPECT_EQ(parser.Text(), "<a name=x><a href=y.htm>");
    EXPECT_EQ(parser.NextLink(), "y.htm");
    const qsizetype end = parser.EndPos;
    parser.ReplaceLink("y.htm");
    EXPECT_EQ(parser.EndPos, end);
    // A second replacement of the same find replaces the first one's text.
    parser.ReplaceLink("long/y.htm");
    parser.ReplaceLink("z.htm");
    EXPECT_EQ(parser.Text(), "<a name=x><a href=z.htm>");
    EXPECT_EQ(parser.EndPos, end);
}

TEST(TTKParserReplace, ManyReplacementsKeepEveryOtherByte) {
    QByteArray text;
    QByteArray expected;
    for (int i = 0; i < 3000; ++i) {
        const QByteArray n = QByteArray::number(i);
        text += "<p>" + n + "<a href=\"p" + n + ".htm\" title='" + n + "'>L" + n + "</a>\r\n";
        expected += "<p>" + n + "<a href=\"../local/p" + n + ".htm\" title='" + n + "'>L" + n + "</a>\r\n";
    }
    TTKParser parser(text, "A", ">", "HREF", TTKParser::TagMode);
    int count = 0;
    do {
        const QByteArray link = parser.NextLink();
        if (link.isEmpty())
            continue;
        ASSERT_EQ(link, "p" + QByteArray::number(count) + ".htm");
        ASSERT_EQ(parser.GetLinkText(), "L" + QByteArray::number(count));
        parser.ReplaceLink("../local/" + link);
        ++count;
    } while (parser.HasMore());
    EXPECT_EQ(count, 3000);
    EXPECT_EQ(parser.Text(), expected);
}

} // namespace
