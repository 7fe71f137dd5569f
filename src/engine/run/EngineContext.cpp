/*
 * Sets up the engine's shared services in the order they depend on each other: the home folder,
 * then the settings store inside it, then the clock, then TTKApp built from these. The first-run
 * installation runs last, on the finished app.
 */
#include "engine/run/EngineContext.h"

#include "engine/documents/FirstRunInstallation.h"
#include "engine/documents/TTKApp.h"

#include <QDir>

QString EngineContext::StoreFilePath(const AppFolders& folders) {
    return folders.home + "Registry.reg";
}

EngineContext::EngineContext(const Options& options) {
    QDir().mkpath(options.folders.home);
    store_ = std::make_unique<RegistryStore>(StoreFilePath(options.folders));
    if (options.clock) {
        clock_ = options.clock;
    } else {
        // clock_ points at the caller's clock, which is not owned here, or at systemClock_.
        systemClock_ = std::make_unique<SystemClock>();
        clock_ = systemClock_.get();
    }
    TTKApp::Services services;
    services.store = store_.get();
    services.clock = clock_;
    services.messages = options.messages;
    services.web = options.web;
    services.screenColourBits = options.screenColourBits;
    services.dateFormat = options.dateFormat;
    app_ = std::make_unique<TTKApp>(options.folders, services);
    installedNow_ = FirstRunInstallation::Run(*app_);
}

// Members are destroyed in reverse order of declaration, so app_ goes before the clock and the
// store it uses.
EngineContext::~EngineContext() = default;
