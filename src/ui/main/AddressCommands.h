#pragma once

#include <QString>
#include <QStringList>

class TFormTarvik;

// The commands that make a task from the address bar: Go, Enter in the address box, "Map",
// "New Download Task...", "New Personal Intranet Website", Paste URL; the profile box and the two
// save-mode buttons they read.
class AddressCommands {
public:
    explicit AddressCommands(TFormTarvik& window) : window_(window) {}

    // Makes a task from an address; false when nothing was made.
    bool QuickTarvik(const QString& address, const QString& profile, bool mapOnly, bool intranet);
    void Go();
    void AddressEntered();
    void NewDownloadTask();
    void Map();
    void NewIntranetWebsite();
    void PasteURL();
    // The names of the profiles folder's profiles, with "Custom" first.
    QStringList ProfileChoices() const;
    void FillProfiles();
    void SetSaveMode(int mode);
    // The address box's list: the recent addresses, keeping what is typed.
    void FillAddressHistory();

private:
    bool Intranet() const;

    TFormTarvik& window_;
};
