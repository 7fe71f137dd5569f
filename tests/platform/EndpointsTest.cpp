/*
 * Checks that each Endpoint maps to a fixed path, and that its URL is the current base address
 * followed by that path. The user agent must carry the base too. SetEndpointBase changes shared
 * state that every later call reads. The fixture therefore saves the base when it is built and
 * puts it back in TearDown.
 */
#include "platform/Endpoints.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    Endpoint endpoint;
    const char* path;
};
const Case kEndpoints[] = {
    {Endpoint::MakerHome, "/"},
    {Endpoint::ProductHome, "/tarvik/home_pc@.htm"},
    {Endpoint::News, "/tarvik/news.htm"},
    {Endpoint::Tour, "/tarvik/tour00.htm"},
    {Endpoint::OnlineHelp, "/tarvik/help/index.htm"},
    {Endpoint::Skins, "/tarvik/skins/"},
    {Endpoint::PageBanner, "/ads/btk468_60.htm"},
    {Endpoint::FrameBanner, "/ads/b468_60.htm"},
    {Endpoint::PanoviewToolbar, "/ads/pvtoolbar.htm"},
    {Endpoint::PanoviewAdPane, "/ads/adpane.htm"},
};

// Puts the base address back whatever the test does.
class EndpointsTest : public ::testing::Test {
protected:
    void TearDown() override { SetEndpointBase(saved); }
    // This is set when the fixture is built, before the test body runs, so it holds the base from
    // before any SetEndpointBase call.
    const QByteArray saved = EndpointBase();
};

TEST_F(EndpointsTest, EveryEndpointIsTheBasePlusItsPath) {
    const QByteArray base = EndpointBase();
    ASSERT_TRUE(base.startsWith("http://"));
    EXPECT_FALSE(base.endsWith('/'));
    for (const Case& c : kEndpoints) {
        EXPECT_EQ(EndpointPath(c.endpoint), c.path);
        EXPECT_EQ(EndpointURL(c.endpoint), base + c.path);
    }
    EXPECT_EQ(ProductUserAgent(), "Tarvik/2.46 (" + base + ")");
}

TEST_F(EndpointsTest, ChangingTheBaseMovesEverythingTogether) {
    for (const QByteArray& given : {QByteArray("http://127.0.0.1:8080"), QByteArray("http://maker.test/")}) {
        SetEndpointBase(given);
        const QByteArray base = given.endsWith('/') ? given.chopped(1) : given;
        EXPECT_EQ(EndpointBase(), base);
        for (const Case& c : kEndpoints)
            EXPECT_EQ(EndpointURL(c.endpoint), base + c.path) << c.path;
        EXPECT_EQ(ProductUserAgent(), "Tarvik/2.46 (" + base + ")");
    }
}

} // namespace
