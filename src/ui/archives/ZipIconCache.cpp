/*
 * Builds and caches the small icons of archive entries: the constructor makes sure an icon theme
 * is set and fixes the folder icon once, and ForName maps a name's lowercased extension to a theme
 * icon on first use and serves it from the hash afterwards.
 */
#include "ui/archives/ZipIconCache.h"

#include <QApplication>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QStyle>

namespace {

// Without a desktop session no theme is set; the Adwaita theme the program installs is used then.
void EnsureIconTheme() {
    // A theme that is set and is not the bare "hicolor" fallback is kept.
    if (!QIcon::themeName().isEmpty() && QIcon::themeName() != QLatin1String("hicolor"))
        return;
    QStringList paths = QIcon::themeSearchPaths();
    if (!paths.contains(QStringLiteral("/usr/share/icons")))
        paths.append(QStringLiteral("/usr/share/icons"));
    QIcon::setThemeSearchPaths(paths);
    QIcon::setThemeName(QStringLiteral("Adwaita"));
}

} // namespace

ZipIconCache::ZipIconCache() {
    EnsureIconTheme();
    folder_ = QIcon::fromTheme(QStringLiteral("folder"), QFileIconProvider().icon(QFileIconProvider::Folder));
}

QIcon ZipIconCache::ForName(const QString& fileName) {
    // "Page.HTM" and "page.htm" share the entry "htm", "a.tar.gz" uses "gz"; a name without suffix
    // gets the folder icon.
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix.isEmpty())
        return folder_;
    const auto known = byExtension_.constFind(suffix);
    if (known != byExtension_.constEnd())
        return *known;
    ++lookups_;
    static const QMimeDatabase mimes;
    const QMimeType type =
        mimes.mimeTypeForFile(QStringLiteral("x.") + suffix, QMimeDatabase::MatchExtension);
    QIcon icon = QIcon::fromTheme(type.iconName());
    // The fallbacks run from the type's own icon to its generic one to the plain file icon, and
    // whichever wins is cached, so each extension is looked up once.
    if (icon.isNull())
        icon = QIcon::fromTheme(type.genericIconName());
    if (icon.isNull())
        icon = QFileIconProvider().icon(QFileIconProvider::File);
    byExtension_.insert(suffix, icon);
    return icon;
}
