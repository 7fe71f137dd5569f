#pragma once

#include "engine/documents/TTKApp.h"
#include "engine/documents/TTKTask.h"
#include "engine/run/EngineContext.h"
#include "engine/run/TarvikEngine.h"
#include "platform/Clock.h"
#include "platform/MessageSink.h"
#include "platform/WebLauncher.h"

#include <QTemporaryDir>

#include <memory>

// The engine objects a run view watches, over a scratch home folder and a clock that stands still.
struct RunViewFixture {
    QTemporaryDir root;
    ScriptedMessageSink messages;
    FixedClock clock{QDateTime(QDate(2024, 5, 1), QTime(12, 0))};
    std::unique_ptr<EngineContext> context;
    std::unique_ptr<TarvikEngine> engine;

    explicit RunViewFixture(WebLauncher* web = nullptr) {
        EngineContext::Options options;
        options.folders = AppFolders::under(root.path());
        options.messages = &messages;
        options.clock = &clock;
        options.web = web;
        context = std::make_unique<EngineContext>(options);
        engine = std::make_unique<TarvikEngine>(context->app());
    }
    TTKApp& app() const { return context->app(); }
    // A task of the default category with its files in the scratch folder.
    std::unique_ptr<TTKTask> NewTask(const QString& name = QStringLiteral("Fixture")) const {
        auto task = std::make_unique<TTKTask>(app());
        task->TaskName = name;
        task->Category = QStringLiteral("General");
        task->FilePath = app().TasksFolder + "General/" + name + ".tkt";
        return task;
    }
};
