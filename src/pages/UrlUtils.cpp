#include "pages/UrlUtils.h"

#include "pages/TssURL.h"

#include <QList>
#include <QVarLengthArray>

namespace {

char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

bool EqualNoCaseAt(QByteArrayView text, qsizetype at, QByteArrayView sought) {
    if (at < 0 || at + sought.size() > text.size())
        return false;
    const char* const t = text.data() + at;
    for (qsizetype i = 0; i < sought.size(); ++i) {
        if (LowerAscii(t[i]) != LowerAscii(sought[i]))
            return false;
    }
    return true;
}

// "." or ".." written as a path segment, also with a dot percent-encoded ("%2e"), as a browser
// reads them.
bool IsDotSegment(QByteArrayView segment) {
    return segment == "." || segment.compare("%2e", Qt::CaseInsensitive) == 0;
}

bool IsDoubleDotSegment(QByteArrayView segment) {
    return segment == ".." || segment.compare(".%2e", Qt::CaseInsensitive) == 0 ||
           segment.compare("%2e.", Qt::CaseInsensitive) == 0 || segment.compare("%2e%2e", Qt::CaseInsensitive) == 0;
}

} // namespace

bool StartsWithNoCase(QByteArrayView text, QByteArrayView prefix) {
    return EqualNoCaseAt(text, 0, prefix);
}

qsizetype IndexOfNoCase(QByteArrayView text, QByteArrayView sought, qsizetype from) {
    if (sought.isEmpty())
        return from <= text.size() ? from : -1;
    const char first = LowerAscii(sought[0]);
    const char* const t = text.data();
    for (qsizetype i = qMax<qsizetype>(from, 0); i + sought.size() <= text.size(); ++i) {
        if (LowerAscii(t[i]) == first && EqualNoCaseAt(text, i, sought))
            return i;
    }
    return -1;
}

QByteArray ReplaceAllNoCase(QByteArray text, QByteArrayView sought, QByteArrayView with) {
    if (sought.isEmpty())
        return text;
    qsizetype at = IndexOfNoCase(text, sought);
    while (at >= 0) {
        text.replace(at, sought.size(), with);
        at = IndexOfNoCase(text, sought, at + with.size());
    }
    return text;
}

QByteArray UrlProtocol(const QByteArray& url) {
    return TssURL(url).Protocol;
}

QByteArray UrlHost(const QByteArray& url) {
    return TssURL(url).Host;
}

QByteArray UrlPath(const QByteArray& url) {
    return TssURL(url).Path;
}

QByteArray UrlFileNameAndQuery(const QByteArray& url) {
    const TssURL parts(url);
    return parts.FileName + parts.Query;
}

QByteArray UrlQuery(const QByteArray& url) {
    return TssURL(url).Query;
}

QByteArray UrlFragment(const QByteArray& url) {
    return TssURL(url).Fragment;
}

QByteArray UrlDirectory(const QByteArray& url) {
    // The "#" part is no part of the address fetched: a "?" or "/" in it says nothing of the
    // directory, just as the page's file is named without it.
    if (const qsizetype hash = url.indexOf('#'); hash >= 0)
        return UrlDirectory(url.left(hash));
    const qsizetype query = url.indexOf('?');
    const qsizetype p = query >= 0 ? query + 1 : url.size(); // 1-based
    // The "/" of the scheme's "//" never ends a directory.
    const qsizetype first = IsSecureURL(url) ? 9 : 8;
    for (qsizetype pos = p; pos >= first; --pos) {
        if (url[pos - 1] == '/')
            return url.left(pos);
    }
    return url + '/';
}

QByteArray AncestorDirectory(const QByteArray& url, int levels) {
    // The prefixes of `url` that end in a "/" at position 9 or later, shortest first: the one
    // `levels` before the longest, or the shortest when there are not that many.
    QVarLengthArray<qsizetype, 32> slashes;
    for (qsizetype i = 8; i < url.size(); ++i) {
        if (url[i] == '/')
            slashes.append(i);
    }
    if (slashes.isEmpty())
        return url;
    const qsizetype count = slashes.size();
    const qsizetype chosen = levels > 0 && levels < count ? count - 1 - levels : 0;
    return url.left(slashes[chosen] + 1);
}

QByteArray SiteRoot(const QByteArray& url) {
    // The shortest of AncestorDirectory's prefixes, without listing the others.
    const qsizetype slash = url.indexOf('/', 8);
    return slash < 0 ? url : url.left(slash + 1);
}

QByteArray ResolveLink(const QByteArray& link, const QByteArray& linkBase) {
    // A base written with detours counts its directories as a browser does, so that "../"
    // climbs from where the base really is.
    const QByteArray base = RemoveDotSegments(linkBase);
    static const char* const absolute[] = {"HTTP://", "FILE://", "FTP://", "HTTPS://", "NEWS://"};
    QByteArray result;
    bool isAbsolute = false;
    for (const char* scheme : absolute) {
        if (StartsWithNoCase(link, scheme))
            isAbsolute = true;
    }
    if (isAbsolute) {
        result = link;
    } else if (link.startsWith("//")) {
        // A link that names its host ("//host/x") keeps the scheme of the page it stands on.
        const qsizetype colon = base.indexOf("://");
        result = (colon > 0 ? base.left(colon + 1) : QByteArray("http:")) + link;
    } else if (link.startsWith('/')) {
        result = SiteRoot(base) + link.mid(1);
    } else if (link.startsWith("../")) {
        QByteArray rest = link;
        int levels = 0;
        while (rest.startsWith("../")) {
            rest.remove(0, 3);
            ++levels;
        }
        result = AncestorDirectory(base, levels) + rest;
    } else {
        result = base + link;
    }

    while (result.contains("/./"))
        result.replace("/./", "/");
    result.replace('\n', QByteArray());
    result.replace('\r', QByteArray());
    return RemoveDotSegments(ReplaceAllNoCase(result, "&amp;", "&"));
}

QByteArray RemoveDotSegments(const QByteArray& url) {
    const qsizetype scheme = url.indexOf("://");
    // A "://" inside a path or query ("a.cgi?u=http://h/../x") does not start this address.
    if (scheme < 0)
        return url;
    for (qsizetype i = 0; i < scheme; ++i) {
        if (url.at(i) == '/' || url.at(i) == '?' || url.at(i) == '#')
            return url;
    }
    // The path runs from the first "/" after the host to the query or the fragment.
    const qsizetype end = [&] {
        const qsizetype query = url.indexOf('?', scheme + 3);
        const qsizetype hash = url.indexOf('#', scheme + 3);
        if (query < 0)
            return hash < 0 ? url.size() : hash;
        return hash < 0 ? query : std::min(query, hash);
    }();
    const qsizetype start = url.indexOf('/', scheme + 3);
    if (start < 0 || start >= end)
        return url;
    const QByteArrayView path = QByteArrayView(url).sliced(start, end - start);
    // Most addresses have no dot segment: they are returned as they are.
    if (!path.contains("/.") && IndexOfNoCase(path, "/%2e") < 0)
        return url;

    QVarLengthArray<QByteArrayView, 32> kept;
    qsizetype from = 1; // past the leading "/"
    for (;;) {
        const qsizetype slash = path.indexOf('/', from);
        const bool last = slash < 0;
        const QByteArrayView segment(path.constData() + from, (last ? path.size() : slash) - from);
        if (IsDotSegment(segment)) {
            if (last)
                kept.append(QByteArrayView()); // "a/." names the directory "a/"
        } else if (IsDoubleDotSegment(segment)) {
            // Above the root there is nothing to climb to: the root stays.
            if (!kept.isEmpty())
                kept.removeLast();
            if (last)
                kept.append(QByteArrayView());
        } else {
            kept.append(segment);
        }
        if (last)
            break;
        from = slash + 1;
    }
    QByteArray result = url.left(start);
    result.reserve(url.size());
    for (const QByteArrayView& segment : kept) {
        result += '/';
        result += segment;
    }
    if (kept.isEmpty())
        result += '/';
    result += url.mid(end);
    return result;
}

bool IsSecureURL(QByteArrayView url) {
    return url.size() >= 8 && url.first(8).compare("https://", Qt::CaseInsensitive) == 0;
}

QByteArrayView WithoutWebScheme(QByteArrayView url) {
    if (IsSecureURL(url))
        return url.sliced(8);
    if (url.size() >= 7 && url.first(7).compare("http://", Qt::CaseInsensitive) == 0)
        return url.sliced(7);
    return url;
}

QByteArray OtherWebScheme(const QByteArray& url) {
    const QByteArrayView rest = WithoutWebScheme(url);
    if (rest.size() == url.size())
        return QByteArray();
    return (IsSecureURL(url) ? QByteArray("http://") : QByteArray("https://")) + rest.toByteArray();
}

bool NormalizeHttpURL(QByteArray& url, bool allowSecure) {
    url.replace('\\', '/');
    // A "\..\" that became "/../" only now still names the directory above.
    url = RemoveDotSegments(url);
    TssURL parts(url);
    if (parts.Protocol.isEmpty()) {
        url.prepend(url.size() >= 2 && url.at(1) == ':' ? "file://" : "http://");
        parts.SplitURL(url);
    }
    // A "?" or "#" right after the host and port starts the query or fragment of the root,
    // as it does in a browser; without the "/" it would count as part of the host or port.
    const qsizetype authority = parts.Protocol.size();
    // Read through at(): indexing a shared text for writing would copy it.
    for (qsizetype i = authority; i < url.size() && url.at(i) != '/'; ++i) {
        if (url.at(i) == '?' || url.at(i) == '#') {
            url.insert(i, '/');
            parts.SplitURL(url);
            break;
        }
    }
    if (parts.Host.isEmpty() && parts.Protocol != "file://")
        return false;
    const auto isScheme = [&parts](const char* scheme) {
        return parts.Protocol.compare(scheme, Qt::CaseInsensitive) == 0;
    };
    if (!isScheme("http://") && !(allowSecure && isScheme("https://")))
        return false;
    // Whether the last segment names a directory is read from the address without its "#" part,
    // which may hold a "?" or a "/" of its own; the "/" goes before the "#" part so that it stays
    // one ("a#x" -> "a/#x", "a#x?y" -> "a/#x?y").
    const QByteArray body = CutFragment(url);
    if (!body.endsWith('/') && !body.contains('?') &&
        (body.size() == url.size() ? parts : TssURL(body)).Extension.isEmpty())
        url = body + '/' + url.mid(body.size());
    url = ReplaceAllNoCase(url, "&amp;", "&");
    return true;
}

QByteArray ResolveHttpLink(const QByteArray& link, const QByteArray& base, bool allowSecure) {
    QByteArray url = ResolveLink(link, base);
    if (!NormalizeHttpURL(url, allowSecure))
        return QByteArray();
    return url;
}

QByteArray UrlExtension(const QByteArray& url) {
    return UrlExtension(url, TssURL(url));
}

QByteArray UrlExtension(const QByteArray& url, const TssURL& parts) {
    return url.contains('?') ? QByteArray(".html") : parts.Extension.toLower();
}

QByteArray CutFragment(const QByteArray& url) {
    const qsizetype hash = url.indexOf('#');
    return hash >= 0 ? url.left(hash) : url;
}

QByteArray FetchedURL(const QByteArray& url) {
    QByteArray fetched = CutFragment(url);
    // The address was made by ResolveHttpLink: whichever scheme it has was allowed there.
    if (fetched.size() != url.size() && !NormalizeHttpURL(fetched, true))
        return CutFragment(url);
    return fetched;
}

QByteArray CleanText(const QByteArray& text) {
    QByteArray result;
    result.reserve(text.size());
    for (char c : text) {
        if (c != '\n' && c != '\r')
            result += c;
    }
    qsizetype start = 0;
    qsizetype end = result.size();
    while (start < end && static_cast<unsigned char>(result[start]) <= 32)
        ++start;
    while (end > start && static_cast<unsigned char>(result[end - 1]) <= 32)
        --end;
    return result.mid(start, end - start);
}

bool ContainsText(QByteArrayView text, QByteArrayView sought) {
    return IndexOfNoCase(text, sought) >= 0;
}
