/*
 * Lists the downloads folder's zip archives for a menu, and builds the caption and path of the
 * dated archive. Fill rebuilds a menu from Archives on each call and hands a chosen path to the
 * caller's open callback. ShortDate feeds both SpecialCaption and DatedArchivePath, so the caption
 * and the file name carry the same date text.
 */
#include "ui/main/DownloadsFolderMenu.h"

#include <QDir>
#include <QLocale>
#include <QMenu>

QStringList DownloadsFolderMenu::Archives(const QString& folder) {
    // Only files are listed, sorted by name ignoring case, so with 30 archives the first 25 in
    // that order are kept.
    QStringList names = QDir(folder).entryList({QStringLiteral("*.zip")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    QStringList paths;
    for (const QString& n : names) {
        if (paths.size() == kMaxItems)
            break;
        paths.append(QDir(folder).filePath(n));
    }
    return paths;
}

void DownloadsFolderMenu::Fill(QMenu* menu, const QString& folder, const std::function<void(const QString&)>& open,
                               const std::function<void()>& more) {
    menu->clear();
    for (const QString& path : Archives(folder)) {
        QAction* item = menu->addAction(QFileInfo(path).fileName());
        item->setData(path);
        QObject::connect(item, &QAction::triggered, menu, [open, path] { open(path); });
    }
    menu->addSeparator();
    QAction* moreItem = menu->addAction(QStringLiteral("More..."));
    QObject::connect(moreItem, &QAction::triggered, menu, [more] { more(); });
}

QString DownloadsFolderMenu::ShortDate(const QDate& date) {
    return QLocale::system().toString(date, QLocale::ShortFormat);
}

QString DownloadsFolderMenu::SpecialCaption(const QString& dateText) {
    return QStringLiteral("New - My Tarvik's for ") + dateText;
}

QString DownloadsFolderMenu::DatedArchivePath(const QString& folder, const QString& dateText) {
    QString name = QStringLiteral("My Tarviks for ") + dateText;
    // A slash would split the name into folders.
    name.replace('/', '-');
    name.remove(QChar(0));
    return QDir(folder).filePath(name + ".zip");
}
