/*
 * Sets three of the window's hooks: showOptions, detectProxy and showProfileEditor. Each dialog is
 * built on the stack when its hook runs and shown through window.Dialogs().
 */
#include "ui/main/SettingsWindows.h"

#include "engine/documents/TTKApp.h"
#include "platform/SystemProxy.h"
#include "ui/main/TFormTarvik.h"
#include "ui/settings/TdlgEditProfile.h"
#include "ui/settings/TdlgOptions.h"

#include <QProcessEnvironment>

void SettingsWindows::Host(TFormTarvik& window) {
    MainWindowHooks& hooks = window.Hooks();
    hooks.showOptions = [&window] {
        TdlgOptions dialog(window.App(), &window);
        QObject::connect(&dialog, &TdlgOptions::urlHistoryCleared, &window,
                         [&window] { window.ReloadRecentLists(); });
        QObject::connect(&dialog, &TdlgOptions::fileHistoryCleared, &window,
                         [&window] { window.ReloadRecentLists(); });
        // Only Accepted counts as OK. The Clear buttons have already reloaded the lists by then,
        // whatever the result.
        return window.Dialogs()(dialog) == QDialog::Accepted;
    };
    hooks.detectProxy = [] {
        return DetectSystemProxy(QProcessEnvironment::systemEnvironment(), DesktopGSettings());
    };
    hooks.showProfileEditor = [&window] {
        TdlgEditProfile dialog(window.App(), &window);
        window.Dialogs()(dialog);
        // The profile box is refilled whether the editor was accepted or cancelled.
        window.FillProfiles();
    };
}
