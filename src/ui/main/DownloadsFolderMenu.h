#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>

class QMenu;

// The downloads folder's archives as a menu (the tool bar's drop-down and the View menu's
// sub-menu), and the dated archive of the "Special" item.
class DownloadsFolderMenu {
public:
    static constexpr int kMaxItems = 25;

    // The first archives ("*.zip") of the folder in listing order, at most kMaxItems.
    static QStringList Archives(const QString& folder);
    // Empties the menu and fills it: one item per archive, a separator and "More...".
    static void Fill(QMenu* menu, const QString& folder, const std::function<void(const QString&)>& open,
                     const std::function<void()>& more);

    // Today in the user's short date format.
    static QString ShortDate(const QDate& date);
    // "New - My Tarvik's for " and the date.
    static QString SpecialCaption(const QString& dateText);
    // "My Tarviks for " and the date with every "/" made "-", ".zip", in the folder.
    static QString DatedArchivePath(const QString& folder, const QString& dateText);
};
