#pragma once

class TFormTarvik;

// The settings windows the main window opens: the Options dialog, whose Clear buttons empty the
// recent lists at once (the address box's list and the "&Reopen" sub-menu follow), the system's
// proxy for the first run, and the profile editor, whose profiles join the profile box.
struct SettingsWindows {
    static void Host(TFormTarvik& window);
};
