/*
 * Creates the tray icon with the window as its parent and the window's current icon and title. The
 * caller shows it.
 */
#include "ui/main/MainTray.h"

#include "ui/main/TFormTarvik.h"

#include <QSystemTrayIcon>

QSystemTrayIcon* MainTray::Create(TFormTarvik& window, QMenu* popMain) {
    auto* tray = new QSystemTrayIcon(window.windowIcon(), &window);
    tray->setObjectName("TrayIcon");
    tray->setToolTip(window.windowTitle());
    tray->setContextMenu(popMain);
    QObject::connect(tray, &QSystemTrayIcon::activated, &window,
                     [&window](QSystemTrayIcon::ActivationReason reason) {
                         // Only a single or double click brings the window back. The context menu
                         // comes from popMain.
                         if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
                             window.BringToFront();
                     });
    return tray;
}
