/*
 * Tests UrlIndex, which stores only item numbers and, during Find, compares against address texts
 * that it fetches through a function the caller passes. Lookups ignore letter case, including
 * Windows-1252 letters, treat http and https as one, and return -1 when nothing matches.
 */
#include "engine/queue/UrlIndex.h"

#include <QByteArray>
#include <gtest/gtest.h>

#include <vector>

namespace {

// The addresses of a queue, looked up as the queue does: by their text through the item number.
struct Addresses {
    std::vector<QByteArray> texts;
    UrlIndex index;

    void Add(const QByteArray& url) {
        texts.push_back(url);
        // The number stored is the text's position in texts, so the lookup function can fetch it
        // back by index.
        index.Insert(url, int(texts.size()) - 1);
    }
    int Find(const QByteArray& url) const {
        return index.Find(url, [this](int n) -> const QByteArray& { return texts[std::size_t(n)]; });
    }
};

TEST(UrlIndex, FindsEveryAddressIgnoringCaseAsTheTableGrows) {
    Addresses a;
    EXPECT_EQ(a.Find("http://host/"), -1);
    for (int i = 0; i < 5000; ++i) {
        // i % 37 spreads the addresses over 37 directories, and "Host", "Page" and ".HTM" in mixed
        // case make the lower-case and upper-case lookups test folding.
        a.Add("http://Host/d" + QByteArray::number(i % 37) + "/Page" + QByteArray::number(i) + ".HTM");
        // Every growth keeps what was there: the first and the newest are always found.
        ASSERT_EQ(a.Find("http://host/d0/page0.htm"), 0) << i;
        ASSERT_EQ(a.Find(a.texts.back().toUpper()), i);
    }
    EXPECT_EQ(a.index.Size(), 5000u);
    for (int i = 0; i < 5000; i += 7)
        EXPECT_EQ(a.Find(a.texts[std::size_t(i)].toLower()), i);
    // page5000 was never added, page0 lives in d0 and not d1, and the empty string and a host with
    // no path must miss as well.
    const QByteArray absent[] = {"http://host/d0/page5000.htm", "http://host/d1/page0.htm", "", "http://host"};
    for (const QByteArray& url : absent)
        EXPECT_EQ(a.Find(url), -1) << url.constData();
}

TEST(UrlIndex, FoldsWindows1252LettersAndNothingElse) {
    Addresses a;
    a.Add("http://h/\xC9t\xE9/\x8A");   // É t é / Š
    a.Add("http://h/\xD7");             // the multiplication sign has no other case
    EXPECT_EQ(a.Find("http://h/\xE9T\xC9/\x9A"), 0);
    EXPECT_EQ(a.Find("http://h/\xD7"), 1);
    EXPECT_EQ(a.Find("http://h/\xF7"), -1);
}

TEST(UrlIndex, TheTwoWebSchemesOfAnAddressAreOneDocument) {
    Addresses a;
    a.Add("http://Host/a.htm");
    a.Add("https://host/b.htm");
    a.Add("ftp://host/c.htm");
    EXPECT_EQ(a.Find("HTTPS://host/A.htm"), 0);
    EXPECT_EQ(a.Find("http://host/b.htm"), 1);
    EXPECT_EQ(a.Find("https://host/c.htm"), -1);
    // An explicit :443 port is not stripped, so this spelling does not match.
    EXPECT_EQ(a.Find("https://host:443/a.htm"), -1);
}

TEST(UrlIndex, ClearAndReserveLeaveAWorkingIndex) {
    Addresses a;
    a.Add("http://h/a");
    // Index and texts are cleared together so that item numbers and the lookup function stay in
    // step.
    a.index.Clear();
    a.texts.clear();
    EXPECT_EQ(a.index.Size(), 0u);
    EXPECT_EQ(a.Find("http://h/a"), -1);
    a.index.Reserve(1000);
    for (int i = 0; i < 1000; ++i)
        a.Add("http://h/" + QByteArray::number(i));
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(a.Find("http://H/" + QByteArray::number(i)), i);
}

} // namespace
