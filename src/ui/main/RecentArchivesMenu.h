#pragma once

#include <QString>

class QAction;
class QMenu;
class TFormTarvik;

// The File menu's "&Reopen" sub-menu over the recent archives list: shown only when the list has
// entries, an archive that has vanished is reported and taken off the list.
class RecentArchivesMenu {
public:
    explicit RecentArchivesMenu(TFormTarvik& window) : window_(window) {}

    void Rebuild();
    void Add(const QString& path);
    void Remove(const QString& path);
    void Open(const QString& path);

private:
    TFormTarvik& window_;
    QAction* separator_ = nullptr;
    QMenu* menu_ = nullptr;
};
