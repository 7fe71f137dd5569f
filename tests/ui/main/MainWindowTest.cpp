#include "engine/run/EngineContext.h"
#include "platform/MessageSink.h"
#include "ui/main/TFormTarvik.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(MainWindow, ShowsWithItsCaptionAndMinimumSize) {
    QTemporaryDir root;
    ScriptedMessageSink messages;
    EngineContext::Options options;
    options.folders = AppFolders::under(root.path());
    options.messages = &messages;
    EngineContext engine(options);
    TFormTarvik window(engine);
    window.show();
    EXPECT_EQ(window.windowTitle(), "Tarvik 2.50");
    EXPECT_EQ(window.minimumSize(), QSize(540, 400));
    EXPECT_TRUE(window.isVisible());
}
