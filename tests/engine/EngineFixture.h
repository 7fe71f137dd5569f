#pragma once

#include "engine/run/EngineContext.h"
#include "engine/documents/TTKApp.h"
#include "platform/Clock.h"
#include "platform/MessageSink.h"

#include "support/QtPrinters.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

// A fresh home folder with its own settings store, a fixed clock, scripted messages and the
// shipped data, as a program would start on a new machine.
class EngineFixture : public ::testing::Test {
protected:
    void SetUp() override { StartEngine(); }

    void StartEngine() {
        engine.reset();
        EngineContext::Options options;
        options.folders = AppFolders::under(root.path());
        options.messages = &messages;
        options.clock = &clock;
        options.dateFormat = format;
        engine = std::make_unique<EngineContext>(options);
    }

    TTKApp& app() { return engine->app(); }
    QString home() const { return root.path() + "/home/"; }

    QTemporaryDir root;
    ScriptedMessageSink messages;
    FixedClock clock{QDateTime(QDate(2026, 12, 12), QTime(10, 0, 0))};
    DateTimeFormat format; // month/day/year with "/" and ":"
    std::unique_ptr<EngineContext> engine;
};
