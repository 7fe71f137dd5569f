#pragma once

#include <QHash>
#include <QKeySequence>
#include <QString>

class QAction;
class QMainWindow;
class QMenu;
class QMenuBar;

// The main window's menu bar and pop-up menus, every item with its caption, shortcut and name
// (`objectName`). The window connects the items to its commands by name.
class MainMenus {
public:
    // Builds the menu bar of `window` and the pop-up menus (owned by `window`).
    explicit MainMenus(QMainWindow& window);

    // An item or sub-menu's action by name; asserts that it exists.
    QAction* Item(const char* name) const;
    QMenu* Menu(const char* name) const;

    QMenu* popGO = nullptr;
    QMenu* popNew = nullptr;
    QMenu* popMain = nullptr;
    QMenu* popRightDrop = nullptr;
    QMenu* popDownloads = nullptr;

    // The Task menu's items that the task list's selection enables.
    QList<QAction*> TaskItems() const;
    // The File and Zip menus' items that need a selected archive.
    QList<QAction*> ArchiveItems() const;

private:
    QMenu* AddMenu(QMenuBar* bar, const char* name, const QString& caption);
    QMenu* AddSubMenu(QMenu* parent, const char* name, const QString& caption);
    QAction* Add(QMenu* menu, const char* name, const QString& caption, const QKeySequence& keys = {});

    QMainWindow& window_;
    QHash<QString, QAction*> items_;
    QHash<QString, QMenu*> menus_;
};
