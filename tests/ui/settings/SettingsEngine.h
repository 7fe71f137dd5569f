#pragma once

#include "engine/documents/TTKApp.h"
#include "engine/run/EngineContext.h"
#include "platform/MessageSink.h"

#include <QTemporaryDir>
#include <memory>

// The settings object over a fresh home folder, set up as on a first start (the shipped file
// type groups and profiles), with a message sink that answers as prepared.
struct SettingsEngine {
    QTemporaryDir root;
    ScriptedMessageSink messages;
    std::unique_ptr<EngineContext> engine;

    SettingsEngine() {
        EngineContext::Options options;
        options.folders = AppFolders::under(root.path());
        options.messages = &messages;
        engine = std::make_unique<EngineContext>(options);
    }
    TTKApp& app() const { return engine->app(); }
};
