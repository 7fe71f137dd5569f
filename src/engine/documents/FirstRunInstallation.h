#pragma once

class TTKApp;

// The one-time installation of this version into the home folder. Both programs run it at start.
class FirstRunInstallation {
public:
    // Installs unless "Version" already names this version and the skins folder exists (the
    // skins are copied last, so an installation cut off half-way is repeated).
    // Returns true when it installed.
    static bool Run(TTKApp& app);

    // The steps, each safe to repeat.
    static void ImportFileTypes(TTKApp& app);
    static void CopyShippedProfiles(TTKApp& app);
    static void MoveOldLayoutTasks(TTKApp& app);
    static void CopyShippedSkins(TTKApp& app);
};
