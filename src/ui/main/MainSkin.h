#pragma once

#include <QString>

class TFormTarvik;

// The main window's skin: the tool bar pictures and the four colours from the skin folder, and the
// "Select Skin" dialog that applies a clicked skin at once and restores the former one on Cancel.
class MainSkin {
public:
    explicit MainSkin(TFormTarvik& window) : window_(window) {}

    void Apply();
    void Select();
    // The path of a skin picture: the current skin's, else the Default skin's; empty when none.
    QString File(const QString& name) const;

private:
    TFormTarvik& window_;
};
