#include "platform/TrashCan.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

bool TrashCan::MoveToTrash(const QString& path, QString* error) {
    auto fail = [&](const QString& why) {
        if (error)
            *error = "Unable to move " + QDir::toNativeSeparators(path) + " to the trash.\n" + why;
        return false;
    };
    // Without the data folder, Qt 6.4 makes a "trash" below the current folder and reports
    // success with a relative path.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty() || !QDir().mkpath(data))
        return fail(QStringLiteral("There is no folder for the trash."));
    QFile file(path);
    if (!file.moveToTrash())
        return fail(file.errorString());
    const QString where = file.fileName();
    if (QFileInfo(where).isRelative()) {
        // Not a trash at all: put the file back.
        QFile::rename(where, path);
        return fail(QStringLiteral("There is no folder for the trash."));
    }
    return true;
}
