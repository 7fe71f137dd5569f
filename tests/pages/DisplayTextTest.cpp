/*
 * Checks that FromPageText decodes bytes as UTF-8 when all of them form valid UTF-8, and falls
 * back to Windows-1252 for the whole text otherwise.
 */
#include "pages/DisplayText.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

TEST(FromPageText, UTF8WhenTheBytesAreUTF8AndWindows1252Otherwise) {
    struct Case {
        QByteArray bytes;
        const char16_t* text;
    } cases[] = {
        {"Gr\xC3\xB6\xC3\x9F"
         "e \xD0\xB6\xD1\x83\xD0\xBA",
         u"Größe жук"},
        {"plain", u"plain"},
        {"Caf\xE9", u"Café"},
        {"\x93q\x94 \xB6", u"“q” ¶"},
        // One byte that cannot be UTF-8 makes the whole text Windows-1252.
        {"\xC3\xB6 \xE9", u"Ã¶ é"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FromPageText(c.bytes), QString::fromUtf16(c.text)) << c.bytes.constData();
}

} // namespace
