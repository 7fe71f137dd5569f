#pragma once

#include "platform/AppFolders.h"
#include "platform/Clock.h"
#include "platform/DateTimeText.h"
#include "platform/RegistryStore.h"

#include <memory>

class MessageSink;
class TTKApp;
class WebLauncher;

// What both programs set up before anything else: the settings store in the home folder, the
// clock, the settings object, and the first-run installation.
class EngineContext {
public:
    struct Options {
        AppFolders folders;
        MessageSink* messages = nullptr; // required
        WebLauncher* web = nullptr;
        Clock* clock = nullptr; // the system clock when null
        int screenColourBits = 24;
        DateTimeFormat dateFormat = DateTimeFormat::fromLocale(QLocale::system());
    };

    explicit EngineContext(const Options& options);
    ~EngineContext();

    // The file that holds the settings store.
    static QString StoreFilePath(const AppFolders& folders);

    TTKApp& app() const { return *app_; }
    RegistryStore& store() const { return *store_; }
    Clock& clock() const { return *clock_; }
    // True when this start performed the first-run installation.
    bool installedNow() const { return installedNow_; }

private:
    std::unique_ptr<RegistryStore> store_;
    std::unique_ptr<SystemClock> systemClock_;
    Clock* clock_;
    std::unique_ptr<TTKApp> app_;
    bool installedNow_ = false;
};
