#include "pages/LocalLocation.h"

#include "pages/TssURL.h"
#include "pages/UrlUtils.h"
#include "pages/Windows1252.h"

#include <QHash>

#include <algorithm>
#include <array>

namespace {

// Room a collapsed chain of folders leaves for the file name and its separator.
constexpr int kFolderBudget = LocalLocation::kMaxRelativePathBytes - LocalLocation::kMaxComponentBytes - 1;
// Longest extension kept when a name is shortened.
constexpr int kMaxKeptExtensionBytes = 32;

quint64 Fnv1a64(const QByteArray& bytes) {
    quint64 hash = 14695981039346656037ull;
    for (char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

QString HashTag(const QString& text) {
    return QStringLiteral("~%1").arg(Fnv1a64(text.toUtf8()), 16, 16, QLatin1Char('0'));
}

qsizetype Utf8Size(const QString& text) {
    return text.toUtf8().size();
}

// No UTF-16 unit takes more than three bytes of UTF-8 (a surrogate pair takes four for two).
bool SurelyWithin(const QString& text, qsizetype bytes) {
    return text.size() * 3 <= bytes;
}

// "." and "..", also when written with "%2e", would step through folders instead of naming one.
bool IsDotName(const QByteArray& name) {
    // No longer than "%2e%2e", and made of dots and "%2e" only.
    if (name.isEmpty() || name.size() > 6 || (name[0] != '.' && name[0] != '%'))
        return false;
    const QByteArray plain = ReplaceAllNoCase(name, "%2e", ".");
    return plain == "." || plain == "..";
}

// One name of the disk from address bytes: control bytes and backslashes cannot be part of a
// name that stays one component, whatever later reads it.
QString ToComponent(const QByteArray& bytes) {
    QByteArray safe = bytes;
    for (char& c : safe) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F || c == '\\')
            c = '_';
    }
    return LocalLocation::ShortenComponent(FromWindows1252(safe));
}

// Server pages are saved as the HTML they produced, under a name a browser shows as a page.
// The names of ".asp", ".shtml" and ".phtml" pages end in ".html" instead; the other server
// extensions get ".html" added, so that "v.php" and "v.html" of one folder stay two files. An
// address with a query already ends in its type suffix. Only a whole extension counts: "v.aspx"
// is no ".asp" page.
QByteArray ServerPageName(const QByteArray& fileName, const QByteArray& extension, bool hasQuery) {
    static const char* const kReplaced[] = {".asp", ".shtml", ".phtml"};
    static const char* const kExtended[] = {".aspx", ".jsp",  ".jspx", ".jhtml", ".php",  ".php3", ".php4",
                                            ".php5", ".shtm", ".stm",  ".cfm",   ".cfml", ".cgi",  ".pl"};
    // No server extension is longer than ".jhtml"; most extensions are compared without a copy.
    if (extension.isEmpty() || extension.size() > 6)
        return fileName;
    const auto is = [&extension](const char* known) {
        return extension.compare(known, Qt::CaseInsensitive) == 0;
    };
    for (const char* known : kReplaced) {
        if (is(known))
            return fileName.left(fileName.size() - extension.size()) + ".html";
    }
    if (!hasQuery) {
        for (const char* known : kExtended) {
            if (is(known))
                return fileName + ".html";
        }
    }
    return fileName;
}

// Keeps the chain of folders within its share of the path limit: the folders that do not fit
// become one folder named after a hash of them, the same for every file below them.
QStringList CollapseFolders(const QStringList& folders) {
    qsizetype units = 0;
    for (const QString& folder : folders)
        units += folder.size() * 3 + 1;
    if (units <= kFolderBudget)
        return folders;
    qsizetype total = 0;
    for (const QString& folder : folders)
        total += Utf8Size(folder) + 1;
    if (total <= kFolderBudget)
        return folders;
    const qsizetype tagBytes = 17 + 1; // "~" + 16 hex digits, and its separator
    QStringList kept;
    qsizetype used = 0;
    qsizetype i = 0;
    for (; i < folders.size(); ++i) {
        const qsizetype add = Utf8Size(folders[i]) + 1;
        if (used + add + tagBytes > kFolderBudget)
            break;
        kept << folders[i];
        used += add;
    }
    kept << HashTag(folders.mid(i).join(QLatin1Char('/')));
    return kept;
}

// The folder of a host. A server on another port is another site: its folder carries the port
// after a "+", which no host name holds and which a file address keeps as it is. The default
// port of the address's scheme (80, or 443 for https) keeps the plain host name, so that the two
// schemes of one host share one folder.
QByteArray HostFolderName(const TssURL& parts) {
    QByteArray host = SanitizeLocalName(parts.Host);
    if (IsDotName(host))
        host = "_";
    if (parts.Port.isEmpty())
        return host;
    bool number = false;
    const uint port = parts.Port.toUInt(&number);
    if (number && port == (IsSecureURL(parts.Protocol) ? 443u : 80u))
        return host;
    return host + '+' + (number ? QByteArray::number(port) : SanitizeLocalName(parts.Port));
}

QStringList MakeFolders(const TssURL& parts) {
    QStringList folders;
    if (!parts.Host.isEmpty())
        folders << ToComponent(HostFolderName(parts));
    const qsizetype hostFolders = folders.size();
    for (const QByteArray& segment : parts.Path.split('/')) {
        const QByteArray name = SanitizeLocalName(segment);
        if (name.isEmpty())
            continue;
        if (IsDotName(name)) {
            // ".." climbs, as a browser resolves it, but never out of the host's folder.
            if (ReplaceAllNoCase(name, "%2e", ".") == ".." && folders.size() > hostFolders)
                folders.removeLast();
            continue;
        }
        folders << ToComponent(name);
    }
    return CollapseFolders(folders);
}

// The links of a site lead into a few folders again and again: each thread remembers the
// folder lists it made last (a bounded number, forgotten all at once when full).
QStringList FoldersOf(const TssURL& parts) {
    constexpr qsizetype kRemembered = 4096;
    thread_local QHash<QByteArray, QStringList> made;
    // The key is built in one buffer kept for the thread: a look-up that finds the list costs
    // no allocation.
    thread_local QByteArray key;
    key.resize(0);
    // The scheme counts only where it changes the default port.
    key.append(parts.Host).append(':').append(parts.Port).append(IsSecureURL(parts.Protocol) ? 's' : ' ');
    key.append('\n').append(parts.Path);
    const auto known = made.constFind(key);
    if (known != made.cend())
        return *known;
    QStringList folders = MakeFolders(parts);
    if (made.size() >= kRemembered)
        made.clear();
    made.insert(key, folders);
    return folders;
}

} // namespace

QByteArray SanitizeLocalName(const QByteArray& text) {
    // Most names hold nothing to change.
    const auto plain = [&text] {
        for (char c : text) {
            if (c == '?' || c == '%' || c == '&' || c == '|' || c == '*' || c == ':')
                return false;
        }
        return !text.contains("//");
    };
    if (plain())
        return text;
    QByteArray result = text;
    const qsizetype query = result.indexOf('?');
    if (query >= 0) {
        for (qsizetype i = query; i < result.size(); ++i) {
            if (result[i] == '/')
                result[i] = char(0xA1);
        }
        for (qsizetype i = query; i < result.size(); ++i) {
            if (result[i] == '?')
                result[i] = char(0xBF);
        }
    }
    result.replace("%20", " ");
    result = ReplaceAllNoCase(result, "&amp;", "&");
    result = ReplaceAllNoCase(result, "%3A", QByteArray(1, char(0xA6)));
    result.replace('|', char(0xA6));
    result.replace('*', char(0xB0));
    result.replace(':', char(0xA6));
    result.replace("//", "/");
    return result;
}

LocalLocation LocalLocation::OfURL(const QByteArray& url) {
    // A browser never sends the "#" part of an address, also not one that stands in its query:
    // the server's answer, and so the file, are those of the address without it.
    const QByteArray fetched = CutFragment(url);
    return OfURL(fetched, TssURL(fetched));
}

LocalLocation LocalLocation::OfURL(const QByteArray& url, const TssURL& parts) {
    LocalLocation location;
    location.Folders = FoldersOf(parts);

    QByteArray file = ServerPageName(parts.FileName, parts.Extension, !parts.Query.isEmpty()) + parts.Query;
    if (!parts.Query.isEmpty()) {
        // The query becomes part of the name; its end says what kind of file it is.
        if (url.contains("=gif"))
            file += ".gif";
        else if (url.contains("=jpg"))
            file += ".jpg";
        else
            file += ".html";
    }
    file = SanitizeLocalName(file);
    if (file.isEmpty())
        file = "index.htm";
    else if (IsDotName(file))
        file = QByteArray(ReplaceAllNoCase(file, "%2e", ".").size(), '_');
    location.File = ToComponent(file);
    return location;
}

LocalLocation LocalLocation::OfDirectory(const QByteArray& base) {
    LocalLocation location;
    // As for a file: what follows a "#" is no part of the folder's address.
    location.Folders = FoldersOf(TssURL(CutFragment(base)));
    return location;
}

QString LocalLocation::RelativePath() const {
    QStringList names = Folders;
    if (!File.isEmpty())
        names << File;
    return names.join(QLatin1Char('/'));
}

QByteArray LocalLocation::LinkFrom(const LocalLocation& from) const {
    qsizetype common = 0;
    while (common < from.Folders.size() && common < Folders.size() && from.Folders[common] == Folders[common])
        ++common;
    QByteArray link;
    for (qsizetype i = common; i < from.Folders.size(); ++i)
        link += "../";
    for (qsizetype i = common; i < Folders.size(); ++i)
        link += EncodeForLink(Folders[i]) + '/';
    link += EncodeForLink(File);
    // A browser drops blanks at either end of a link.
    if (link.startsWith(' '))
        link.replace(0, 1, "%20");
    if (link.endsWith(' '))
        link.replace(link.size() - 1, 1, "%20");
    return link;
}

QString LocalLocation::ShortenComponent(const QString& name) {
    if (SurelyWithin(name, kMaxComponentBytes) || Utf8Size(name) <= kMaxComponentBytes)
        return name;
    QString extension;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot > 0 && Utf8Size(name.mid(dot)) <= kMaxKeptExtensionBytes)
        extension = name.mid(dot);
    const QString tag = HashTag(name);
    const qsizetype budget = kMaxComponentBytes - Utf8Size(extension) - tag.size();
    QString stem;
    qsizetype used = 0;
    for (qsizetype i = 0; i < name.size() - extension.size(); ++i) {
        // Characters from the code page are single UTF-16 units, but stay whole regardless.
        const qsizetype length = (name[i].isHighSurrogate() && i + 1 < name.size()) ? 2 : 1;
        const qsizetype bytes = Utf8Size(name.mid(i, length));
        if (used + bytes > budget)
            break;
        stem += name.mid(i, length);
        used += bytes;
        i += length - 1;
    }
    return stem + tag + extension;
}

QByteArray LocalLocation::EncodeForLink(const QString& name) {
    static const char kHex[] = "0123456789ABCDEF";
    static const auto kSpecial = [] {
        std::array<bool, 256> special{};
        for (int u = 0; u < 256; ++u)
            special[std::size_t(u)] = u < 0x20 || u >= 0x7F || QByteArrayView("%#?&\"'<>\\`").contains(char(u));
        return special;
    }();
    const QByteArray bytes = name.toUtf8();
    // Most names need no escape: they are their own link text.
    const auto plain = std::none_of(bytes.cbegin(), bytes.cend(),
                                    [](char c) { return kSpecial[static_cast<unsigned char>(c)]; });
    if (plain)
        return bytes;
    QByteArray link;
    link.reserve(bytes.size() * 3);
    for (char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        const bool special = kSpecial[u];
        if (special) {
            link += '%';
            link += kHex[u >> 4];
            link += kHex[u & 15];
        } else {
            link += c;
        }
    }
    return link;
}
