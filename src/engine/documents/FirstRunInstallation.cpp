/*
 * Sets up the user's folders on the first run and after a version change. It records the version,
 * imports the file type groups, makes the downloads folder, copies the shipped profiles and skins,
 * and moves task files from the flat tasks folder into "General". Files the user already has are
 * never overwritten.
 */
#include "engine/documents/FirstRunInstallation.h"

#include "engine/documents/RegistryKeys.h"
#include "engine/documents/TTKApp.h"
#include "platform/FolderListing.h"
#include "platform/RegistryValues.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace {

// Copies the files of `from` into `to` (recursively), leaving files that exist already alone:
// the user may have changed them.
void CopyMissing(const QString& from, const QString& to) {
    QDir().mkpath(to);
    QDirIterator it(from, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = to + "/" + QDir(from).relativeFilePath(source);
        if (QFileInfo::exists(target))
            continue;
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile::copy(source, target);
        // Owner write permission is added because the copy may keep the shipped file's read-only
        // permissions, and the user must be able to edit it.
        QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::WriteOwner);
    }
}

} // namespace

bool FirstRunInstallation::Run(TTKApp& app) {
    const QString productKey = QString::fromLatin1(kRegProductKey);
    const QString version = ReadRegValue(app.store(), productKey, "Version", "");
    // Setup is skipped only when the stored version equals this program's and the Skins folder
    // exists, so deleting Skins makes the whole setup run again.
    if (version == QLatin1String(kProgramVersion) && QFileInfo(app.folders().home + "Skins").isDir())
        return false;
    WriteRegValue(app.store(), productKey, "Version", QString::fromLatin1(kProgramVersion));
    ImportFileTypes(app);
    app.GetDownloadsFolder();
    CopyShippedProfiles(app);
    MoveOldLayoutTasks(app);
    CopyShippedSkins(app);
    return true;
}

void FirstRunInstallation::ImportFileTypes(TTKApp& app) {
    // The import file is kept beside the settings, where the user can edit and re-import it.
    const QString target = app.folders().home + "FTypes.reg";
    if (!QFileInfo::exists(target)) {
        QDir().mkpath(app.folders().home);
        // The file is copied only when none is there yet, so an import file the user edited is
        // imported as it stands.
        QFile::copy(app.folders().data + "FTypes.reg", target);
        QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::WriteOwner);
    }
    // A failed import leaves the program without groups until the user adds some.
    app.store().importFile(target);
}

void FirstRunInstallation::CopyShippedProfiles(TTKApp& app) {
    CopyMissing(app.folders().data + "Profiles", app.ProfilesFolder);
}

void FirstRunInstallation::MoveOldLayoutTasks(TTKApp& app) {
    const QDir tasks(app.TasksFolder);
    const QString general = app.TasksFolder + "General/";
    QDir().mkpath(general);
    // Only files directly in the tasks folder are moved. A name that already exists in General is
    // left in place rather than overwritten.
    for (const char16_t* suffix : {u".tkt", u".dwn"}) {
        for (const QString& name : NamesEndingWith(tasks, suffix, QDir::Files)) {
            const QString target = general + name;
            if (!QFileInfo::exists(target))
                QFile::rename(tasks.filePath(name), target);
        }
    }
}

void FirstRunInstallation::CopyShippedSkins(TTKApp& app) {
    CopyMissing(app.folders().data + "Skins", app.folders().home + "Skins");
}
