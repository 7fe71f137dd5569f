/*
 * Builds the program's folder set either from the environment or below one root for tests. Both
 * ways take the data folder from shippedDataFolder unless a test names one. Every path goes
 * through WithTrailingSlash, so later code can append a file name directly.
 */
#include "platform/AppFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QString WithTrailingSlash(const QString& path) {
    // An empty path stays empty rather than becoming "/", which would name the filesystem root.
    if (path.isEmpty() || path.endsWith('/'))
        return path;
    return path + '/';
}

QString AppFolders::shippedDataFolder() {
    const QString fromEnv = qEnvironmentVariable("TARVIK_DATA");
    if (!fromEnv.isEmpty())
        return WithTrailingSlash(QDir(fromEnv).absolutePath());
    if (QCoreApplication::instance()) {
        const QString installed =
            QCoreApplication::applicationDirPath() + "/" + QStringLiteral(TARVIK_INSTALLED_DATA_DIR);
        // The installed folder counts only when FTypes.reg exists in it; otherwise the source
        // tree's data folder is used.
        if (QFileInfo(installed + "/FTypes.reg").exists())
            return WithTrailingSlash(QDir(installed).canonicalPath());
    }
    return WithTrailingSlash(QStringLiteral(TARVIK_SOURCE_DATA_DIR));
}

AppFolders AppFolders::fromEnvironment() {
    AppFolders f;
    const QString home = qEnvironmentVariable("TARVIK_HOME");
    if (!home.isEmpty()) {
        f.home = WithTrailingSlash(QDir(home).absolutePath());
        // With TARVIK_HOME set, the intranet folder's parent is that home too, so everything lies
        // below one folder.
        f.intranetParent = f.home;
    } else {
        f.home = WithTrailingSlash(QDir::homePath() + "/.local/share/Tarvik");
        f.intranetParent = WithTrailingSlash(QDir::homePath());
    }
    f.data = shippedDataFolder();
    f.systemTemp = WithTrailingSlash(QDir::tempPath());
    return f;
}

AppFolders AppFolders::under(const QString& root, const QString& data) {
    AppFolders f;
    const QString r = WithTrailingSlash(QDir(root).absolutePath());
    f.home = r + "home/";
    f.intranetParent = f.home;
    f.systemTemp = r + "tmp/";
    f.data = data.isEmpty() ? shippedDataFolder() : WithTrailingSlash(data);
    return f;
}
