/*
 * Checks the application settings kept under the store's Settings key. It covers the defaults on a
 * fresh home, folders that are created on demand and read from the store on each call, and the
 * naming rule for the temporary folder. It also covers user-agent labels resolved to the text
 * sent, setters that write at once, clamping of stored values on start, and colours chosen by
 * screen depth.
 */
#include "engine/EngineFixture.h"

#include "engine/documents/RegistryKeys.h"
#include "engine/documents/TTKTask.h"
#include "platform/Endpoints.h"
#include "platform/RegistryValues.h"

#include <QDir>
#include <QFileInfo>

namespace {
// The Settings key as a QString, for the store calls that take one.
const QString kSettings = QString::fromLatin1(kRegSettingsKey);
}

using SettingsTest = EngineFixture;

TEST_F(SettingsTest, FreshHomeHasTheDefaults) {
    TTKApp& a = app();
    EXPECT_TRUE(a.BeepOnCompletion);
    EXPECT_FALSE(a.ZipPropertiesFirst);
    EXPECT_EQ(a.Connections, 10);
    EXPECT_EQ(a.Priority, 5);
    EXPECT_FALSE(a.UseProxy);
    EXPECT_EQ(a.Skin, "Default");
    EXPECT_FALSE(a.NoAds);
    EXPECT_EQ(a.MaxURLHistory, 20);
    EXPECT_EQ(a.MaxFileHistory, 10);
    EXPECT_EQ(a.LastCategory, "General");
    EXPECT_EQ(a.QueueSaveInterval, 10);
    EXPECT_EQ(a.TasksFolder, home() + "Tasks/");
    EXPECT_EQ(a.ProfilesFolder, home() + "Profiles/");
    EXPECT_EQ(a.GetSkinFolder(), home() + "Skins/Default/");
    EXPECT_EQ(a.CaptionColor, MakeColor(0x00, 0x33, 0x66));
    EXPECT_EQ(a.PanelColor, MakeColor(0xCE, 0xCF, 0xBD));
}

TEST_F(SettingsTest, DownloadsFolderIsWrittenOnFirstUseButTheTemporaryFolderIsNot) {
    EXPECT_EQ(app().GetDownloadsFolder(), home() + "Downloads/");
    EXPECT_TRUE(QFileInfo(home() + "Downloads").isDir());
    // Asking for the downloads folder both creates it and stores its path; the temporary folder
    // below is created but leaves no stored value.
    EXPECT_EQ(ReadRegValue(engine->store(), kSettings, "Downloads Folder", ""), home() + "Downloads/");

    // The default temporary folder is a product-named subfolder of the system temporary folder.
    const QString temp = app().folders().systemTemp + "Tarvik/";
    EXPECT_EQ(app().GetTempFolder(), temp);
    EXPECT_TRUE(QFileInfo(temp).isDir());
    EXPECT_FALSE(engine->store().value(kSettings, "Temp Folder").has_value());

    EXPECT_EQ(app().GetIntranetFolder(), home() + "My Intranet/");
    EXPECT_TRUE(QFileInfo(home() + "My Intranet").isDir());
}

TEST_F(SettingsTest, TemporaryFolderAlwaysNamesTheProduct) {
    const QString base = root.path() + "/";
    const struct {
        QString given;
        QString stored;
    } cases[] = {
        {base + "cache", base + "cache/Tarvik/"},
        {base + "cache/", base + "cache/Tarvik/"},
        {base + "MyTARVIKfiles", base + "MyTARVIKfiles/"},
        {base + "tarvik/", base + "tarvik/"},
    };
    // A path gets the product-named subfolder appended unless it already contains the product name
    // in any letter case, and a missing trailing slash is added either way; so "cache" gains both,
    // while the folder with the name in capitals gains only the slash.
    for (const auto& c : cases) {
        app().SetTempFolder(c.given);
        EXPECT_EQ(app().GetTempFolder(), c.stored) << c.given.toStdString();
        EXPECT_TRUE(QFileInfo(c.stored).isDir());
    }
    // An empty path leaves the previous setting in place, so the last case's folder remains.
    app().SetTempFolder(QString()); // ignored
    EXPECT_EQ(app().GetTempFolder(), base + "tarvik/");
}

TEST_F(SettingsTest, FoldersAreReadAfreshOnEveryCall) {
    // Another copy of the program (another store on the same file) changes the folder.
    RegistryStore other(engine->store().filePath());
    const QString elsewhere = root.path() + "/elsewhere/";
    other.setString(kSettings, "Downloads Folder", elsewhere);
    EXPECT_EQ(app().GetDownloadsFolder(), elsewhere);
    other.setDword(kSettings, "Save Mode", 0);
    EXPECT_EQ(app().GetSaveMode(), 0);
    // A stored save mode outside the accepted values reads back as 1: here 7 gives 1, while 0 is
    // kept.
    other.setDword(kSettings, "Save Mode", 7);
    EXPECT_EQ(app().GetSaveMode(), 1);
}

TEST_F(SettingsTest, UserAgentLabelsAreResolvedExactly) {
    const struct {
        QString stored;
        QByteArray sent;
    } cases[] = {
        {"", "Tarvik/2.46 (http://www.tarvik.example)"},
        {"Tarvik", "Tarvik/2.46 (http://www.tarvik.example)"},
        {"Internet Explorer 4.01", "Mozilla/4.0 (compatible; MSIE 4.01; Windows 95)"},
        {"Netscape Navigator 4.05", "Mozilla/4.05 [en] (Win95; I)"},
        {"Anonymous", ""},
        {"anonymous", "anonymous"},
        {"tarvik", "tarvik"},
        {"Mozilla/4.06 [en] (WinNT; I)", "Mozilla/4.06 [en] (WinNT; I)"},
    };
    // Labels are matched exactly and case-sensitively. An empty or exact product label gives the
    // product's own agent, and the two browser labels map to fixed strings. The exact label
    // Anonymous sends nothing, and any other text, including lowercase variants, is sent
    // unchanged.
    for (const auto& c : cases) {
        app().SetUserAgent(c.stored);
        EXPECT_EQ(app().ResolvedUserAgent(), c.sent) << c.stored.toStdString();
        // The stored value is the choice, not the resolved text, and it resolves again at start.
        EXPECT_EQ(ReadRegValue(engine->store(), kSettings, "User Agent", "?"), c.stored);
        // Restarting reads the stored label and resolves it afresh, which must give the same text.
        StartEngine();
        EXPECT_EQ(app().ResolvedUserAgent(), c.sent) << c.stored.toStdString();
    }
}

TEST_F(SettingsTest, ProductUserAgentFollowsTheEndpointBase) {
    // The product agent embeds the endpoint base, so the base is changed here and restored
    // afterwards so that later tests see the usual value.
    const QByteArray saved = EndpointBase();
    SetEndpointBase("http://maker.invalid");
    EXPECT_EQ(TTKApp::ResolveUserAgent("Tarvik"), "Tarvik/2.46 (http://maker.invalid)");
    SetEndpointBase(saved);
}

TEST_F(SettingsTest, SettersWriteAtOnceAndSurviveARestart) {
    app().SetConnections(4);
    app().SetPriority(8);
    app().SetUseProxy(true);
    app().SetProxyAddress("proxy.local");
    app().SetProxyPort("8080");
    app().SetNoAds(true);
    app().SetBeepOnCompletion(false);
    app().SetLastCategory("Work");
    app().SetSaveMode(0);
    // A restart builds the settings from the store alone, so each value read back shows that its
    // setter wrote through at once.
    StartEngine();
    EXPECT_EQ(app().Connections, 4);
    EXPECT_EQ(app().Priority, 8);
    EXPECT_TRUE(app().UseProxy);
    EXPECT_EQ(app().ProxyAddress, "proxy.local");
    EXPECT_EQ(app().ProxyPort, "8080");
    EXPECT_TRUE(app().NoAds);
    EXPECT_FALSE(app().BeepOnCompletion);
    EXPECT_EQ(app().LastCategory, "Work");
    EXPECT_EQ(app().GetSaveMode(), 0);
    // Integers and flags are DWORD values in the store.
    EXPECT_EQ(engine->store().value(kSettings, "Connections")->type, RegistryStore::Value::Type::Dword);
    EXPECT_EQ(engine->store().value(kSettings, "No Ads")->type, RegistryStore::Value::Type::Dword);
}

TEST_F(SettingsTest, OutOfRangeValuesAndAnEmptyCategoryAreBroughtBack) {
    // Values are written straight to the store, bypassing the setters, to test clamping on start:
    // 99 connections becomes 16, and a priority stored as the unsigned form of -3 becomes 0.
    engine->store().setDword(kSettings, "Connections", 99);
    engine->store().setDword(kSettings, "Priority", static_cast<quint32>(-3));
    engine->store().setString(kSettings, "Last Category", "");
    StartEngine();
    EXPECT_EQ(app().Connections, 16);
    EXPECT_EQ(app().Priority, 0);
    EXPECT_EQ(app().LastCategory, "General");
    // The setter follows the same rule as start, so an empty category falls back to General.
    app().SetLastCategory("");
    EXPECT_EQ(app().LastCategory, "General");
}

TEST_F(SettingsTest, ChangingThePriorityRestartsTheBalanceOfTheCurrentTask) {
    TTKTask task(app());
    task.PagesTaken = 7;
    task.ResourcesTaken = 3;
    // CurrentTask points at this stack object, and the priority setter is expected to zero that
    // task's page and resource counts.
    app().CurrentTask = &task;
    app().SetPriority(2);
    EXPECT_EQ(task.PagesTaken, 0);
    EXPECT_EQ(task.ResourcesTaken, 0);
}

TEST_F(SettingsTest, FewColourScreensGetThePlainerColours) {
    engine.reset();
    EngineContext::Options options;
    options.folders = AppFolders::under(root.path());
    options.messages = &messages;
    options.clock = &clock;
    // With 8 colour bits the context picks a plainer palette than the defaults checked in the
    // first test.
    options.screenColourBits = 8;
    EngineContext eight(options);
    EXPECT_EQ(eight.app().CaptionColor, MakeColor(0x00, 0x40, 0x5F));
    EXPECT_EQ(eight.app().WindowColor, MakeColor(0x00, 0x40, 0x80));
    EXPECT_EQ(eight.app().SplitterColor, MakeColor(0x00, 0x60, 0xA1));
    EXPECT_EQ(eight.app().PanelColor, MakeColor(0xC0, 0xDC, 0xC0));
}
