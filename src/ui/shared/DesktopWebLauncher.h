#pragma once

#include "platform/WebLauncher.h"

// Opens addresses and files with the desktop's default programs.
class DesktopWebLauncher final : public WebLauncher {
public:
    bool open(const QString& address) override;
};
