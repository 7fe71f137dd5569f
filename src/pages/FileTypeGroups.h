#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// A snapshot of the file type groups: names in their stored order and, for each, its extension
// data (each extension with its dot and a ";", lower case: ".htm;.html;"). The first group whose
// data holds the candidate extension followed by ";" is the group; the group "HTML" makes an
// item a page, any other group (or none) a resource.
class FileTypeGroups {
public:
    FileTypeGroups() = default;
    // Entry i of both lists describes one group; extra entries of the longer list are ignored.
    FileTypeGroups(const QStringList& names, const QStringList& extensions);

    void Append(const QString& name, const QString& extensions);
    const QStringList& Names() const { return names_; }
    const QStringList& Extensions() const { return extensions_; }

    // The group of an address: for one with a query ".gif" when it holds "=gif", else ".jpg" when
    // it holds "=jpg", else ".htm"; otherwise its extension, ".htm" for none. Empty: no group.
    QString OfURL(const QByteArray& url) const;
    // The group of a file name by its lower-case extension, without defaults (a name without
    // extension takes the first group that lists any extension).
    QString OfFile(const QString& name) const;

    static bool IsPage(const QString& group) { return group == QLatin1String("HTML"); }

private:
    QString Lookup(const QString& extension) const;

    QStringList names_;
    QStringList extensions_;
};
