#include "platform/CommaText.h"

#include <gtest/gtest.h>

namespace {

using List = QList<QByteArray>;

std::string Show(const List& l) {
    std::string s = "{";
    for (const QByteArray& b : l)
        s += "[" + b.toStdString() + "]";
    return s + "}";
}

TEST(CommaText, WritesAndReadsBack) {
    struct Case {
        List items;
        QByteArray text;
    } cases[] = {
        {{}, ""},
        {{""}, "\"\""},
        {{".gif"}, ".gif"},
        {{".gif", ".jpg", ".jpeg"}, ".gif,.jpg,.jpeg"},
        {{"a b"}, "\"a b\""},
        {{"*ads*", "with blank", "x"}, "*ads*,\"with blank\",x"},
        {{"a,b"}, "\"a,b\""},
        {{"say \"hi\""}, "\"say \"\"hi\"\"\""},
        {{"\""}, "\"\"\"\""},
        {{"tab\there"}, "\"tab\there\""},
        {{"\x01"}, "\"\x01\""},
        {{"caf\xE9", "\x80\xFF"}, "caf\xE9,\x80\xFF"}, // bytes above 127 need no quotes
        {{"a", "", "b"}, "a,,b"},
        {{"", "b"}, ",b"},
        {{"'single'"}, "'single'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Show(c.items));
        EXPECT_EQ(JoinCommaText(c.items), c.text);
        EXPECT_EQ(SplitCommaText(c.text), c.items);
    }
}

TEST(CommaText, Reads) {
    struct Case {
        QByteArray text;
        List items;
    } cases[] = {
        {"", {}},
        {"a b", {"a", "b"}}, // the blank ends the item: two items
        {"\"a b\"", {"a b"}},
        {"  a ,  b  ", {"a", "b"}},
        {"a,b,", {"a", "b"}}, // a comma at the end adds nothing
        {"a,,b", {"a", "", "b"}},
        {"   ", {}},
        {"\"\"", {""}},
        {"\"a\"\"b\"", {"a\"b"}},
        {"\"unclosed", {"unclosed"}},
        {"\"a\"b", {"a", "b"}},
        {"a\tb\r\nc", {"a", "b", "c"}},
        {"x\"y", {"x\"y"}}, // a quote inside an unquoted item is an ordinary byte
        {QByteArray("a\0b,c", 5), {"a"}},       // the text ends at a NUL byte
        {QByteArray("\"a\0b\",c", 7), {"a"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(SplitCommaText(c.text), c.items) << Show(SplitCommaText(c.text));
    }
}

} // namespace
