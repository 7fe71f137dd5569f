#pragma once

#include <QString>

// Opens an address or a file in the user's default browser. The windowed program hands it to the
// desktop; the command-line program prints it.
class WebLauncher {
public:
    virtual ~WebLauncher() = default;
    virtual bool open(const QString& address) = 0;
};
