/*
 * Builds the main window's two fixed tool bars in the constructor and later puts skin pictures on
 * their buttons. The constructor creates every control and gives each an object name. It hangs the
 * menus' pop-ups on the New, Downloads and Go buttons, and leaves the wiring of signals to the
 * window. ApplyPictures can run again whenever the skin changes, because it resets each button's
 * text, icon and style from the lookup it is given.
 */
#include "ui/main/MainToolBar.h"

#include "ui/main/MainMenus.h"

#include <QComboBox>
#include <QIcon>
#include <QLabel>
#include <QMainWindow>
#include <QPixmap>
#include <QToolBar>
#include <QToolButton>

namespace {

// The bar is the parent, so the bar owns and deletes the button. The object name lets a lookup by
// name find it, and auto-raise keeps the button flat until the pointer is over it.
QToolButton* MakeButton(QWidget* parent, const char* name, const QString& hint) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    return b;
}

} // namespace

MainToolBar::MainToolBar(QMainWindow& window, MainMenus& menus) {
    QToolBar* bar = window.addToolBar(QStringLiteral("Tool Bar"));
    bar->setObjectName("tbMain");
    bar->setMovable(false);

    btnNewZip = MakeButton(bar, "btnNewZip", "New Task...");
    // With MenuButtonPopup, a click on the main part fires the button and its arrow opens
    // menus.popNew.
    btnNewZip->setMenu(menus.popNew);
    btnNewZip->setPopupMode(QToolButton::MenuButtonPopup);
    btnOpen = MakeButton(bar, "btnOpen", "Open zip file...");
    btnDownloads = MakeButton(bar, "btnDownloads", "Downloads Folder");
    btnDownloads->setMenu(menus.popDownloads);
    btnDownloads->setPopupMode(QToolButton::MenuButtonPopup);
    // The buttons are added in this order, so the bar shows New, Open, Downloads, then the
    // separator.
    for (QToolButton* b : {btnNewZip, btnOpen, btnDownloads})
        bar->addWidget(b);
    bar->addSeparator();

    cmbProfile = new QComboBox(bar);
    cmbProfile->setObjectName("cmbProfile");
    // The box keeps room for at least 14 characters plus an icon and does not resize to its
    // longest profile name.
    cmbProfile->setMinimumContentsLength(14);
    cmbProfile->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    bar->addWidget(cmbProfile);

    btnTarvikMode = MakeButton(bar, "btnTarvikMode", QString());
    btnIntranetMode = MakeButton(bar, "btnIntranetMode", QString());
    btnAddToSelectedZip =
        MakeButton(bar, "btnAddToSelectedZip", "Add future downloads to currently selected zip");
    // Being checkable makes these three buttons toggles that stay down until clicked again.
    for (QToolButton* b : {btnTarvikMode, btnIntranetMode, btnAddToSelectedZip}) {
        b->setCheckable(true);
        bar->addWidget(b);
    }
    btnHelp = MakeButton(bar, "btnHelp", "Help Contents");
    bar->addWidget(btnHelp);

    // The address bar has a row of its own, so that the address box is never pushed out of sight.
    window.addToolBarBreak();
    bar = window.addToolBar(QStringLiteral("Address Bar"));
    bar->setObjectName("tbAddress");
    bar->setMovable(false);
    auto* address = new QLabel(QStringLiteral("Address:"), bar);
    address->setObjectName("lblAddress");
    address->setContentsMargins(4, 0, 4, 0);
    bar->addWidget(address);
    cmbURL = new QComboBox(bar);
    cmbURL->setObjectName("cmbURL");
    cmbURL->setEditable(true);
    // With NoInsert, an address typed and confirmed is not added to the list by the box itself.
    cmbURL->setInsertPolicy(QComboBox::NoInsert);
    // Expanding lets the address box take the row's spare width, and it never narrows below 12
    // characters.
    cmbURL->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    cmbURL->setMinimumContentsLength(12);
    address->setBuddy(cmbURL);
    bar->addWidget(cmbURL);
    btnGO = MakeButton(bar, "btnGO", "Go");
    btnGO->setMenu(menus.popGO);
    btnGO->setPopupMode(QToolButton::MenuButtonPopup);
    bar->addWidget(btnGO);
    // The label stays empty until ApplyPictures loads "tkanim.gif" into it.
    animation = new QLabel(bar);
    animation->setObjectName("imgAnimation");
    bar->addWidget(animation);
}

// Each of the eight buttons asks skinFile for its picture. An empty path gives a null icon and a
// text-only button. Otherwise a 24 by 24 icon is shown beside the caption. For example, a skin
// without "go.bmp" leaves the Go button showing just "Go".
void MainToolBar::ApplyPictures(const std::function<QString(const QString& file)>& skinFile) {
    const struct {
        QToolButton* button;
        const char* file;
        const char* text;
    } buttons[] = {{btnNewZip, "new.bmp", "New"},
                   {btnOpen, "open.bmp", "Open"},
                   {btnDownloads, "dwnloads.bmp", "Downloads"},
                   {btnTarvikMode, "tkmode.bmp", "Zip"},
                   {btnIntranetMode, "pimode.bmp", "Intranet"},
                   {btnAddToSelectedZip, "addtocur.bmp", "Add"},
                   {btnHelp, "help.bmp", "Help"},
                   {btnGO, "go.bmp", "Go"}};
    for (const auto& b : buttons) {
        const QString file = skinFile(QString::fromLatin1(b.file));
        b.button->setText(QString::fromLatin1(b.text));
        b.button->setIcon(file.isEmpty() ? QIcon() : QIcon(file));
        b.button->setIconSize(QSize(24, 24));
        b.button->setToolButtonStyle(file.isEmpty() ? Qt::ToolButtonTextOnly : Qt::ToolButtonTextBesideIcon);
    }
    const QString picture = skinFile(QStringLiteral("tkanim.gif"));
    // A missing picture sets an empty pixmap, which clears any earlier one. A pixmap holds a still
    // picture, so the GIF is shown without animating.
    animation->setPixmap(picture.isEmpty() ? QPixmap() : QPixmap(picture));
}
