#pragma once

class QMenu;
class TFormScheduler;
class TFormTarvik;

// Binds the main window's menu items and tool bar buttons to its commands, and keeps their
// enabling: the Edit items by the focused edit box, the File and Zip items by the archive
// selection, the Task items by the task list's commands of the same role.
class MainMenuCommands {
public:
    explicit MainMenuCommands(TFormTarvik& window) : window_(window) {}

    void Connect();
    // The Task menu runs the task list's commands and follows their enabling.
    void ForwardTaskMenu(TFormScheduler& scheduler);
    void UpdateEditMenu();
    void UpdateArchiveItems();
    void SetSpecialCaptions();
    void OpenDatedArchive();

private:
    void ConnectToolBar();
    void FillDownloadsMenu(QMenu* menu);

    TFormTarvik& window_;
};
