/*
 * Maps addresses and paths to names on disk. LocalFileName joins a save folder with the relative
 * path that LocalLocation derives from the address alone. TaskNameFromURL cuts a host down to one
 * short name that is usable as a file name. UniqueFileName probes the disk for a numbered variant
 * that is not taken. The replace and slash helpers below serve these and other callers.
 */
#include "pages/LocalNames.h"

#include "pages/LocalLocation.h"
#include "pages/TssURL.h"
#include "platform/AppFolders.h"

#include <QFileInfo>

QString LocalFileName(const QString& folder, const QByteArray& base, const QByteArray& url) {
    // The place depends on `url` only, so every page that links to an address saves it to the same
    // file.
    Q_UNUSED(base);
    // An empty folder gives a path relative to the current one, never one below the root.
    return WithTrailingSlash(ToBackslashes(folder)) + LocalLocation::OfURL(url).RelativePath();
}

QByteArray TaskNameFromURL(const QByteArray& url) {
    const QByteArray address = ToSlashes(url);
    QByteArray name;
    const qsizetype www = address.indexOf("www.");
    if (www < 0) {
        name = TssURL(address).Host;
        const qsizetype first = name.indexOf('.');
        if (first >= 0) {
            name[first] = '_';
            const qsizetype next = name.indexOf('.', first + 1);
            if (next >= 0)
                name.truncate(next);
        }
    } else {
        name = address.mid(www + 4);
        const qsizetype dot = name.indexOf('.');
        if (dot < 0)
            name.clear();
        else
            name.truncate(dot);
    }
    // The name becomes a file name: it must stay one name of a plain folder.
    const qsizetype slash = name.indexOf('/');
    if (slash >= 0)
        name.truncate(slash);
    name = ReplaceInvalidFileChars(name, '_');
    for (char& c : name) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '_';
    }
    return name;
}

QString UniqueFileName(const QString& path) {
    const auto taken = [](const QString& candidate) {
        const QFileInfo info(candidate);
        // A link whose target is gone does not "exist", but its name is still taken.
        return info.exists() || info.isSymLink();
    };
    if (!taken(path))
        return path;
    // With no "/", `slash` is -1: the folder is empty and the whole path is the name.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString folder = path.left(slash + 1);
    const QString name = path.mid(slash + 1);
    // "a.txt" gives "a(0).txt"; ".cfg" has an empty base and gives "(0).cfg".
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString baseName = dot >= 0 ? name.left(dot) : name;
    const QString extension = dot >= 0 ? name.mid(dot) : QString();
    // Ends only once a free candidate is found.
    for (quint64 n = 0;; ++n) {
        const QString candidate =
            folder + baseName + QLatin1Char('(') + QString::number(n) + QLatin1Char(')') + extension;
        if (!taken(candidate))
            return candidate;
    }
}

QByteArray ReplaceInvalidFileChars(const QByteArray& text, char ch) {
    QByteArray result = text;
    for (char& c : result) {
        if (QByteArrayView("\\/:*?\"<>|").contains(c))
            c = ch;
    }
    return result;
}

QString ReplaceInvalidFileChars(const QString& text, QChar ch) {
    QString result = text;
    for (QChar& c : result) {
        if (QStringView(u"\\/:*?\"<>|").contains(c))
            c = ch;
    }
    return result;
}

QString ToBackslashes(const QString& text) {
    // "/" is the native separator here.
    return ToSlashes(text);
}

QString ToSlashes(const QString& text) {
    QString result = text;
    return result.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

QByteArray ToSlashes(const QByteArray& text) {
    QByteArray result = text;
    return result.replace('\\', '/');
}
