#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class TTKTask;

// What the main window asks of the windows other rooms build (the task editor, the archive view,
// the zip wizard, the options dialog). Each is set by whoever hosts that window; an unset hook
// leaves its command disabled or does nothing.
struct MainWindowHooks {
    // The task editor with the caption "Create New Task": true on OK (the task is then added).
    std::function<bool(TTKTask& task)> editNewTask;
    // The task list's adding of a task file (the task editor titled "Add a Task").
    std::function<void(const QString& path)> addTaskFromFile;
    // Opens an archive in the archive view.
    std::function<void(const QString& path)> openZip;
    // The archive selected in the archive tree with its path, or empty.
    std::function<QString()> selectedArchive;
    // True when the focus is in the archive tree or the archive list.
    std::function<bool()> archiveFocused;
    // The file zip wizard with a list of files, for the current archive.
    std::function<void(const QStringList& files)> fileZipWizard;
    // The Options dialog (modal); true on OK.
    std::function<bool()> showOptions;
    // The drop zone shown while the window is minimised, and its release on restoring.
    std::function<void()> showDropZone;
    std::function<void()> hideDropZone;
    // The system's proxy as "host:port", or empty (the Options dialog's detection). On the first
    // run a proxy found while the proxy is off opens the Options dialog.
    std::function<QString()> detectProxy;
    // The profile editor.
    std::function<void()> showProfileEditor;
    // The built-in browser showing a file or address.
    std::function<void(const QString& address)> browse;
    // Asked when the window closes while a zip operation runs: true when the operation is to
    // stop (the window then closes), false to keep the window open.
    std::function<bool()> abortZipOperation;
    // The Auto dialog: the chosen profile ("" for the wizard), or nothing on Cancel. The main
    // window's own dialog is used when unset.
    std::function<std::optional<QString>(const QString& address, const QStringList& profiles)> autoDialog;
};
