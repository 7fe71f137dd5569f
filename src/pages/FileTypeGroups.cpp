/*
 * Holds parallel lists of group names and extension data and maps an address or a file name to a
 * group. OfURL and OfFile only choose the candidate extension; Lookup searches the groups in
 * stored order for it.
 */
#include "pages/FileTypeGroups.h"

#include "pages/TssURL.h"
#include "pages/UrlUtils.h"

FileTypeGroups::FileTypeGroups(const QStringList& names, const QStringList& extensions) {
    const qsizetype count = qMin(names.size(), extensions.size());
    for (qsizetype i = 0; i < count; ++i)
        Append(names[i], extensions[i]);
}

void FileTypeGroups::Append(const QString& name, const QString& extensions) {
    names_ << name;
    extensions_ << extensions;
}

QString FileTypeGroups::OfURL(const QByteArray& url) const {
    QByteArray candidate;
    const TssURL parts(url);
    if (!parts.Query.isEmpty()) {
        // With a query, substring tests on the whole address decide: "show.php?img=gif" gives
        // ".gif".
        if (url.contains("=gif"))
            candidate = ".gif";
        else if (url.contains("=jpg"))
            candidate = ".jpg";
        else
            candidate = ".htm";
    } else {
        candidate = UrlExtension(url, parts);
        if (candidate.isEmpty())
            candidate = ".htm";
    }
    return Lookup(QString::fromLatin1(candidate));
}

QString FileTypeGroups::OfFile(const QString& name) const {
    QString file = name;
    file.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Backslashes become slashes first so the name after the last separator of either kind is
    // taken: "C:\a.b\page" yields "page", with no extension.
    file = file.mid(file.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
    // No extension makes the sought text ";", which any group listing an extension contains.
    return Lookup(dot >= 0 ? file.mid(dot).toLower() : QString());
}

QString FileTypeGroups::Lookup(const QString& extension) const {
    // The ";" keeps ".htm" from matching within ".html;": ".htm;" is found in ".htm;.html;",
    // ".ht;" is not.
    const QString sought = extension + QLatin1Char(';');
    for (qsizetype i = 0; i < names_.size(); ++i) {
        if (extensions_[i].contains(sought))
            return names_[i];
    }
    return QString();
}
