/*
 * Tests TTKParser in its two string modes, where it yields the values between quote characters
 * instead of tag attributes. Case tables check which values count as links, when a quoted string
 * is taken as markup, and how ScriptStrings limits finds to script blocks. Position tests check
 * the one-based SearchPos, ValueStart, ValueEnd and EndPos, and how ReplaceLink moves EndPos. A
 * randomized test compares a scanner that has rewritten its text with a fresh scanner started at
 * the same place.
 */
#include "ParserWalk.h"
#include "pages/TTKParser.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Uses the same quote as opener and closer with an empty attribute, then collects one full pass
// through WalkPass.
Links Strings(const QByteArray& text, const QByteArray& quote, int mode) {
    TTKParser parser(text, quote, quote, QByteArray(), mode);
    return WalkPass(parser);
}

TEST(TTKParserStrings, WhichStringsAreAccepted) {
    struct Case {
        const char* value;
        bool accepted;
    } cases[] = {
        {"menu.htm", true},         {"http://host/a", true}, {"dir/page", true},
        {"../img/a.gif?x=1", true}, {"a b.htm", false},      {"x;y", false},
        {"javascript:go()", false}, {"mailto:a@b.c", false}, {"text/css", false},
        {"TEXT/JavaScript", false}, {"abc", false},          {"", false},
        {"a<b.htm", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // Each value is wrapped in a single-quoted argument inside a double-quoted attribute, so a
        // trailing ">" is always present and the value alone decides whether it is accepted.
        const QByteArray text = QByteArray("<p onclick=\"go('") + c.value + "')\">";
        const Links expected = c.accepted ? Links{c.value} : Links{};
        EXPECT_EQ(Show(Strings(text, "'", TTKParser::AnyStrings)), Show(expected));
    }
}

TEST(TTKParserStrings, MarkupBetweenOrAfterTheQuotes) {
    struct Case {
        const char* text;
        Links expected;
    } cases[] = {
        // No ">" after the string: not markup.
        {"'a.htm'", {}},
        {"'a.htm'>", {"a.htm"}},
        // A ">" between the quotes: the closing quote opens the next string.
        {"'<b>'c.htm'<br>", {"c.htm"}},
        {"'a.htm' 'b.htm'>", {"a.htm", "b.htm"}},
        {"'a.htm''b.htm'>", {"a.htm", "b.htm"}},
        // A string at the very start of the text counts.
        {"'first.htm'<br>'x.htm'", {"first.htm"}},
        {"no quotes at all>", {}},
        {"'unclosed.htm>", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Show(Strings(c.text, "'", TTKParser::AnyStrings)), Show(c.expected));
    }
}

TEST(TTKParserStrings, ScriptModeTakesOnlyStringsInsideScriptBlocks) {
    struct Case {
        const char* text;
        const char* quote;
        Links inScripts;
        Links anywhere;
    } cases[] = {
        {"<script>var u='a.htm';</script>", "'", {"a.htm"}, {"a.htm"}},
        {"<p title='a.htm'><script>x()</script>", "'", {}, {"a.htm"}},
        {"<script>x()</script><p title='a.htm'>", "'", {}, {"a.htm"}},
        {"<SCRIPT language=\"js\">u=\"b.htm\"</SCRIPT>", "\"", {"b.htm"}, {"b.htm"}},
        {"<script>u='a.htm'>", "'", {}, {"a.htm"}},
        {"<script>a='1.htm'</script><b>'x.htm'</b><script>b='2.htm'</script>",
         "'",
         {"1.htm", "2.htm"},
         {"1.htm", "x.htm", "2.htm"}},
        // The first "/script" after the opening tag ends the block, even inside a string.
        {"<script>u='js/scripts/a.js'; v='b.htm';</script>",
         "'",
         {"js/scripts/a.js"},
         {"js/scripts/a.js", "b.htm"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Show(Strings(c.text, c.quote, TTKParser::ScriptStrings)), Show(c.inScripts));
        EXPECT_EQ(Show(Strings(c.text, c.quote, TTKParser::AnyStrings)), Show(c.anywhere));
    }
}

// Positions are one-based: in "x='a.htm'>" the opening quote is byte 3, the value spans bytes 4 to
// 8, and the closing quote, EndPos, is byte 9.
TEST(TTKParserStrings, PositionsOfAString) {
    TTKParser parser("x='a.htm'>", "'", "'", QByteArray(), TTKParser::AnyStrings);
    EXPECT_EQ(parser.NextLink(), "a.htm");
    EXPECT_EQ(parser.SearchPos, 3);
    EXPECT_EQ(parser.EndPos, 9);
    EXPECT_EQ(parser.ValueStart, 4);
    EXPECT_EQ(parser.ValueEnd, 8);
    EXPECT_TRUE(parser.GetLinkText().isEmpty());
    // The four added bytes of "dir/" move EndPos from 9 to 13, so the next search starts after the
    // rewritten string.
    parser.ReplaceLink("dir/a.htm");
    EXPECT_EQ(parser.EndPos, 13);
    EXPECT_EQ(parser.Text(), "x='dir/a.htm'>");
    EXPECT_TRUE(parser.NextLink().isEmpty());
    EXPECT_FALSE(parser.HasMore());
}

TEST(TTKParserStrings, ReplacedStringsInsideAScriptKeepTheBlock) {
    QByteArray text = "<html><script>\r\n";
    QByteArray expected = text;
    // 2000 rewritten strings inside one script block check that the growing text keeps the block's
    // end in place, so the quoted value after "</script>" is still skipped in ScriptStrings mode.
    for (int i = 0; i < 2000; ++i) {
        const QByteArray n = QByteArray::number(i);
        text += "img[" + n + "]='i/" + n + ".gif';\r\n";
        expected += "img[" + n + "]='local/i/" + n + ".gif';\r\n";
    }
    text += "</script><p title='after.htm'></html>";
    expected += "</script><p title='after.htm'></html>";
    TTKParser parser(text, "'", "'", QByteArray(), TTKParser::ScriptStrings);
    int count = 0;
    do {
        const QByteArray link = parser.NextLink();
        // An empty find is skipped rather than counted; the loop ends only when HasMore turns
        // false.
        if (link.isEmpty())
            continue;
        ASSERT_EQ(link, "i/" + QByteArray::number(count) + ".gif");
        parser.ReplaceLink("local/" + link);
        ++count;
    } while (parser.HasMore());
    EXPECT_EQ(count, 2000);
    EXPECT_EQ(parser.Text(), expected);
}

// The scanner remembers where script blocks and the last ">" lie while it rewrites the text. A
// fresh scanner on the rewritten text, started at the same place, must find the same next string.
TEST(TTKParserStrings, RewritingKeepsTheSameFindsAsAFreshScan) {
    // The pieces mix whole and broken script tags, stray quotes and ">", so the text around the
    // scan point can gain or lose markup. The replacements also include "/script", "<script>", ">"
    // and "'".
    const char* const pieces[] = {"<script>", "</script>", "<SCRIPT x>", "'a.htm'", "'b/c'",
                                  "'",        ">",         " ",          "x;",      "'js/scripts/a.js'",
                                  "<script",  "/script",   "'>'",        "'d.htm'>"};
    const char* const replacements[] = {"r.htm", "", "/script", "<script>", ">", "'", "long/long/long.htm",
                                        "x"};
    std::mt19937 random(20261212);
    int replaced = 0;
    for (int round = 0; round < 300; ++round) {
        QByteArray text;
        const int length = 1 + int(random() % 40);
        for (int i = 0; i < length; ++i)
            text += pieces[random() % std::size(pieces)];
        for (int mode : {TTKParser::ScriptStrings, TTKParser::AnyStrings}) {
            SCOPED_TRACE(text.toStdString() + " mode " + std::to_string(mode));
            TTKParser parser(text, "'", "'", QByteArray(), mode);
            QByteArray link = parser.NextLink();
            for (int step = 0; step < 100 && parser.HasMore(); ++step) {
                if (!link.isEmpty()) {
                    parser.ReplaceLink(replacements[random() % std::size(replacements)]);
                    ++replaced;
                }
                // The fresh scanner reads the rewritten text from scratch with SearchPos one past
                // the old EndPos. Both scanners must then agree on the value, SearchPos and
                // EndPos.
                TTKParser fresh(parser.Text(), "'", "'", QByteArray(), mode);
                fresh.SearchPos = parser.EndPos + 1;
                const QByteArray expected = fresh.GetQuotedString();
                link = parser.NextLink();
                ASSERT_EQ(link, expected);
                ASSERT_EQ(parser.SearchPos, fresh.SearchPos);
                ASSERT_EQ(parser.EndPos, fresh.EndPos);
            }
        }
    }
    // The pieces make pages on which both modes find strings to rewrite.
    EXPECT_GT(replaced, 1000);
}

} // namespace
