/*
 * Makes a tab widget whose tab bar draws its own captions.
 */
#include "ui/settings/TPageControl.h"

#include "ui/settings/TOwnerDrawTabBar.h"

TPageControl::TPageControl(QWidget* parent) : QTabWidget(parent) {
    setTabBar(new TOwnerDrawTabBar(this));
}
