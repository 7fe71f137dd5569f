#pragma once

#include "engine/documents/TTKApp.h"
#include "engine/run/EngineContext.h"
#include "platform/Clock.h"
#include "platform/MessageSink.h"

#include "support/QtPrinters.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

// A fresh home folder with its own settings store, a fixed clock and scripted messages, for the
// archive windows.
class ArchiveHomeFixture : public ::testing::Test {
protected:
    void SetUp() override {
        EngineContext::Options options;
        options.folders = AppFolders::under(root.path());
        options.messages = &messages;
        options.clock = &clock;
        engine = std::make_unique<EngineContext>(options);
    }

    TTKApp& app() { return engine->app(); }

    QTemporaryDir root;
    ScriptedMessageSink messages;
    FixedClock clock{QDateTime(QDate(2026, 12, 12), QTime(10, 0, 0))};
    std::unique_ptr<EngineContext> engine;
};
