/*
 * Keeps the File menu's "&Reopen" sub-menu in step with the window's recent-archives list. Add,
 * Remove and Open change the list, save it and call Rebuild. Rebuild drops the old sub-menu and
 * its separator, then inserts new ones before "miClose" from the list's current items.
 */
#include "ui/main/RecentArchivesMenu.h"

#include "engine/documents/TTKApp.h"
#include "platform/MessageSink.h"
#include "ui/main/MainMenus.h"
#include "ui/main/TFormTarvik.h"
#include "ui/main/TMRUFileList.h"

#include <QFileInfo>
#include <QMenu>

void RecentArchivesMenu::Rebuild() {
    MainMenus& menus = window_.Menus();
    QMenu* file = menus.Menu("mnuFile");
    if (menu_) {
        // An entry of the old menu may be the one being chosen right now: the menu goes once
        // its signal has been delivered.
        file->removeAction(separator_);
        file->removeAction(menu_->menuAction());
        separator_->deleteLater();
        // The names are cleared so that a lookup of "miReopen" finds only the new menu while the
        // old one waits for deletion.
        menu_->setObjectName(QString());
        menu_->menuAction()->setObjectName(QString());
        menu_->setParent(nullptr);
        menu_->deleteLater();
        separator_ = nullptr;
        menu_ = nullptr;
    }
    const QStringList& items = window_.RecentFiles().Items();
    // An empty list leaves neither a sub-menu nor a separator.
    if (items.isEmpty())
        return;
    QAction* before = menus.Item("miClose");
    menu_ = new QMenu(QStringLiteral("&Reopen"), file);
    menu_->setObjectName("miReopen");
    menu_->menuAction()->setObjectName("miReopen");
    separator_ = new QAction(file);
    separator_->setSeparator(true);
    file->insertAction(before, separator_);
    file->insertMenu(before, menu_);
    for (int i = 0; i < items.size(); ++i) {
        // The digit after "&" is the entry's accelerator, so the first archive is picked by
        // pressing 1.
        QAction* a = menu_->addAction("&" + QString::number(i + 1) + " " + items[i]);
        // The path is captured by value, so the entry keeps its archive even after the list
        // changes.
        QObject::connect(a, &QAction::triggered, &window_, [this, path = items[i]] { Open(path); });
    }
}

void RecentArchivesMenu::Add(const QString& path) {
    TMRUFileList& recent = window_.RecentFiles();
    recent.Add(path);
    recent.Save();
    Rebuild();
}

void RecentArchivesMenu::Remove(const QString& path) {
    TMRUFileList& recent = window_.RecentFiles();
    recent.Remove(path);
    recent.Save();
    Rebuild();
}

void RecentArchivesMenu::Open(const QString& path) {
    if (QFileInfo::exists(path)) {
        // With no openZip hook set, an existing file does nothing.
        if (window_.Hooks().openZip)
            window_.Hooks().openZip(path);
        return;
    }
    // A vanished archive is reported, removed and saved. The list is then loaded back before the
    // menu is rebuilt from it.
    window_.App().messages().error(QStringLiteral("The file ") + path + QStringLiteral(" no longer exists."));
    TMRUFileList& recent = window_.RecentFiles();
    recent.Remove(path);
    recent.Save();
    recent.Load();
    Rebuild();
}
