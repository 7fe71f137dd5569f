#pragma once

class QMenu;
class QSystemTrayIcon;
class TFormTarvik;

// The window's icon in the desktop's tray: the window's icon and title, the pop-up menu
// `popMain`, and a click or double click that brings the window back.
struct MainTray {
    // A tray icon owned by `window`, not shown yet.
    static QSystemTrayIcon* Create(TFormTarvik& window, QMenu* popMain);
};
