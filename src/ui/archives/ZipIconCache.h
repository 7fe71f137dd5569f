#pragma once

#include <QHash>
#include <QIcon>
#include <QString>

// Small icons of the archive tree and list. The icon of a name is looked up once per extension in
// the desktop's icon theme and kept; a name without extension shows a folder, as the temp folder
// does.
class ZipIconCache {
public:
    ZipIconCache();

    QIcon ForName(const QString& fileName);
    QIcon Folder() const { return folder_; }
    QIcon Archive() { return ForName(QStringLiteral("archive.zip")); }
    // Lookups made in the theme since creation (one per extension).
    int Lookups() const { return lookups_; }

private:
    QHash<QString, QIcon> byExtension_;
    QIcon folder_;
    int lookups_ = 0;
};
