#pragma once

class TFormTarvik;
class ZipCommands;

// The archive views and commands put in their places in the main window: the archive tree and the
// pages tree in the "Zips" and "Pages" tabs, the entry list as the "Properties" view; the File and
// Zip menus, the window's archive hooks (opening from the command line, the recent and downloads
// menus and drops; the wizard for several dropped items), the task list's browsing of a zip-mode
// task, the Browse view showing the selection, and the drop zone while the window is minimised.
struct ArchiveViews {
    ZipCommands* Commands = nullptr;

    static ArchiveViews Host(TFormTarvik& window);
};
