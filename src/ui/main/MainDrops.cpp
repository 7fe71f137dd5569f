/*
 * Routes drops on the main window by their kind and number. droppedAddress_ carries the address of
 * a right-button drop to the drop menu's profile items, and through DroppedAddress to the Wizard
 * item. Profiles are listed from the profiles folder at each drop, so the menu and the dialog show
 * the set as it is then.
 */
#include "ui/main/MainDrops.h"

#include "engine/documents/TTKApp.h"
#include "profiles/TTKProfile.h"
#include "ui/main/MainMenus.h"
#include "ui/main/MainToolBar.h"
#include "ui/main/TFormTarvik.h"
#include "ui/main/TdlgAutoTarvik.h"

#include <QCursor>
#include <QMenu>
#include <QToolButton>

namespace {

bool HasProtocol(const QString& item) {
    const int colon = item.indexOf(QLatin1String("://"));
    return colon > 0 && !item.startsWith(QLatin1String("file://"), Qt::CaseInsensitive);
}

} // namespace

void MainDrops::DropAddress(const QString& address) {
    // Addresses longer than 255 characters are cut.
    droppedAddress_ = address.left(255);
    const QStringList profiles = TTKProfile::ListNamed(window_.App().ProfilesFolder);
    std::optional<QString> chosen;
    // A set autoDialog hook replaces the modal dialog; with no profile chosen, as on cancel,
    // nothing starts.
    if (window_.Hooks().autoDialog) {
        chosen = window_.Hooks().autoDialog(droppedAddress_, profiles);
    } else {
        TdlgAutoTarvik dialog(droppedAddress_, profiles, &window_);
        if (dialog.exec() == QDialog::Accepted)
            chosen = dialog.ChosenProfile();
    }
    if (chosen)
        window_.QuickTarvik(droppedAddress_, *chosen, false, window_.ToolBar().btnIntranetMode->isChecked());
}

void MainDrops::ShowDropMenu() {
    MainMenus& menus = window_.Menus();
    QMenu* menu = menus.popRightDrop;
    // The previous drop's profile items are deleted first, so they do not pile up; the menu's
    // fixed items carry no such property.
    for (QAction* a : menu->actions())
        if (a->property("profileItem").toBool())
            delete a;
    QAction* before = menus.Item("pmiWizard");
    for (const QString& profile : TTKProfile::ListNamed(window_.App().ProfilesFolder)) {
        auto* a = new QAction(profile, menu);
        a->setProperty("profileItem", true);
        QObject::connect(a, &QAction::triggered, &window_, [this, profile] {
            window_.QuickTarvik(droppedAddress_, profile, false,
                                window_.ToolBar().btnIntranetMode->isChecked());
        });
        // Each profile item goes in before the Wizard item; the address is read from
        // droppedAddress_ when the item is chosen, not captured here.
        menu->insertAction(before, a);
    }
    menu->popup(QCursor::pos());
}

void MainDrops::DropItems(const QStringList& items, bool rightButton) {
    if (items.isEmpty())
        return;
    MainWindowHooks& hooks = window_.Hooks();
    // Only the first item counts for a right-button drop.
    if (rightButton) {
        droppedAddress_ = items.first().left(255);
        ShowDropMenu();
        return;
    }
    if (items.size() > 1) {
        window_.BringToFront();
        if (hooks.fileZipWizard)
            hooks.fileZipWizard(items);
        return;
    }
    // A single item that is neither an address nor a ".zip" or ".tkt" file is ignored, as is one
    // whose hook is unset.
    const QString item = items.first();
    if (HasProtocol(item)) {
        DropAddress(item);
    } else if (item.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive)) {
        window_.BringToFront();
        if (hooks.openZip)
            hooks.openZip(item);
    } else if (item.endsWith(QLatin1String(".tkt"), Qt::CaseInsensitive)) {
        if (hooks.addTaskFromFile)
            hooks.addTaskFromFile(item);
    }
}
