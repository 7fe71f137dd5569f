#include "engine/EngineFixture.h"

#include "engine/run/QuickTask.h"
#include "engine/documents/TTKTask.h"

namespace {

class QuickTaskTest : public EngineFixture {};

// The task holds the completed address whatever the profile: a named one refuses what is no http
// address, one of the task's own keeps it as typed for the task editor to refuse.
TEST_F(QuickTaskTest, AnAddressWithoutASchemeIsCompletedBeforeTheTaskIsMade) {
    const struct {
        QByteArray typed;
        QString profile;
        QByteArray stored; // empty: refused with "Invalid URL."
        bool secure = false; // secure sites allowed
    } cases[] = {
        {"example.com", "Whole Site", "http://example.com/"},
        {"example.com", "Custom", "http://example.com/"},
        {"example.com/docs/a.htm", "", "http://example.com/docs/a.htm"},
        {"127.0.0.1:8080", "This Page Only", "http://127.0.0.1:8080/"},
        {"http://example.com/docs", "Whole Site", "http://example.com/docs/"},
        {"FTP://example.com/file.zip", "Whole Site", ""},
        {"https://example.com/", "Whole Site", ""},
        {"https://example.com/", "Custom", ""},
        {"https://example.com/docs", "Whole Site", "https://example.com/docs/", true},
        {"", "Whole Site", ""},
        {"ftp://example.com/file.zip", "Custom", "ftp://example.com/file.zip"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString() + " / " + c.profile.toStdString());
        app().AllowSecureSites = c.secure;
        QuickTaskRequest request;
        request.URL = c.typed;
        request.ProfileName = c.profile;
        const QuickTaskResult made = CreateQuickTask(app(), request);
        if (c.stored.isEmpty()) {
            EXPECT_EQ(made.Task, nullptr);
            // An https address while secure sites are off says how to allow them.
            EXPECT_EQ(made.Error, c.typed.startsWith("https") ? SecureSitesOffText() : QString("Invalid URL."));
            continue;
        }
        ASSERT_NE(made.Task, nullptr) << made.Error.toStdString();
        EXPECT_EQ(made.Task->URL, c.stored);
        EXPECT_EQ(made.Task->Profile.ProfileName, c.profile.isEmpty() ? QString("Custom") : c.profile);
    }
}

TEST_F(QuickTaskTest, TheCompletedAddressNamesTheTaskAsTheFullAddressWould) {
    QuickTaskRequest bare;
    bare.URL = "www.example.com";
    bare.ProfileName = "Whole Site";
    QuickTaskRequest full = bare;
    full.URL = "http://www.example.com/";
    const QuickTaskResult a = CreateQuickTask(app(), bare);
    const QuickTaskResult b = CreateQuickTask(app(), full);
    ASSERT_TRUE(a.Task && b.Task);
    EXPECT_EQ(a.Task->TaskName, b.Task->TaskName);
    EXPECT_EQ(a.Task->Destination, b.Task->Destination);
}

} // namespace
