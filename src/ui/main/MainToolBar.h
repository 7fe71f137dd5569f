#pragma once

#include <QString>
#include <functional>

class MainMenus;
class QComboBox;
class QLabel;
class QMainWindow;
class QToolButton;

// The main window's two tool bars: the command buttons with the profile box, and below them the
// address bar with `cmbURL`, `btnGO` and the animation. The window connects the controls.
class MainToolBar {
public:
    MainToolBar(QMainWindow& window, MainMenus& menus);

    // The skin's pictures on the buttons: `skinFile` gives a picture's path, or empty for none
    // (the button then shows its caption only).
    void ApplyPictures(const std::function<QString(const QString& file)>& skinFile);

    QToolButton* btnNewZip = nullptr;
    QToolButton* btnOpen = nullptr;
    QToolButton* btnDownloads = nullptr;
    QComboBox* cmbProfile = nullptr;
    QToolButton* btnTarvikMode = nullptr;
    QToolButton* btnIntranetMode = nullptr;
    QToolButton* btnAddToSelectedZip = nullptr;
    QToolButton* btnHelp = nullptr;
    QComboBox* cmbURL = nullptr;
    QToolButton* btnGO = nullptr;
    QLabel* animation = nullptr;
};
