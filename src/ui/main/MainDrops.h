#pragma once

#include <QString>
#include <QStringList>

class TFormTarvik;

// What is dropped on the main window: an address opens the Auto dialog, one ".zip" opens it, one
// ".tkt" adds its task, several items go to the File Zip Wizard; a right-button drop offers the
// drop menu with the profiles instead.
class MainDrops {
public:
    explicit MainDrops(TFormTarvik& window) : window_(window) {}

    // An address dropped on the window: the Auto dialog asks for the profile.
    void DropAddress(const QString& address);
    void DropItems(const QStringList& items, bool rightButton);
    // The address of the last drop, for the drop menu's items.
    QString DroppedAddress() const { return droppedAddress_; }

private:
    void ShowDropMenu();

    TFormTarvik& window_;
    QString droppedAddress_;
};
