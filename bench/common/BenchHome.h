#pragma once

// What every benchmark over the engine starts with: a scratch home folder, messages printed to
// the console, and the settings object over that home.

#include "engine/documents/TTKApp.h"
#include "engine/run/EngineContext.h"
#include "platform/MessageSink.h"

#include <QTemporaryDir>

#include <memory>

struct BenchHome {
    QTemporaryDir root;
    ConsoleMessageSink messages;
    std::unique_ptr<EngineContext> context;

    BenchHome() {
        EngineContext::Options options;
        options.folders = AppFolders::under(root.path());
        options.messages = &messages;
        context = std::make_unique<EngineContext>(options);
    }
    TTKApp& app() const { return context->app(); }
};
