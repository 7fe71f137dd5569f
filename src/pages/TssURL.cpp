#include "pages/TssURL.h"

void TssURL::SplitURL(const QByteArray& url) {
    // The steps of a link's journey (resolving, its file type, the filter, its local name) each
    // split the same address in turn: the last split of each thread is kept, and its parts are
    // shared rather than cut again.
    thread_local TssURL last;
    thread_local bool lastKnown = false;
    if (lastKnown && url.size() == last.URL.size() && url == last.URL) {
        *this = last;
        return;
    }
    Split(url);
    last = *this;
    lastKnown = true;
}

void TssURL::Split(const QByteArray& url) {
    *this = TssURL();
    URL = url;
    // The parts are cut straight from the text by position; only a backslash makes a copy.
    const QByteArray text = url.contains('\\') ? QByteArray(url).replace('\\', '/') : url;
    qsizetype from = 0;
    qsizetype end = text.size();

    const qsizetype scheme = text.indexOf("://");
    if (scheme >= 0) {
        Protocol = text.left(scheme + 3);
        from = scheme + 3;
    }

    qsizetype hostEnd = from;
    while (hostEnd < end && text.at(hostEnd) != '/' && text.at(hostEnd) != ':')
        ++hostEnd;
    Host = text.mid(from, hostEnd - from);
    from = hostEnd;
    if (Host == ".")
        Host.clear();
    if (from == end)
        return;

    if (text.at(from) == ':') {
        qsizetype portEnd = from + 1;
        while (portEnd < end && text.at(portEnd) != '/')
            ++portEnd;
        Port = text.mid(from + 1, portEnd - from - 1);
        from = portEnd;
    }

    const qsizetype query = text.indexOf('?', from);
    if (query >= 0) {
        Query = text.mid(query);
        end = query;
    }

    // What is left, text[from, end), splits at its last "/".
    const qsizetype found = end > from ? text.lastIndexOf('/', end - 1) : -1;
    const qsizetype slash = found >= from ? found - from : -1;
    FileName = text.mid(from + slash + 1, end - (from + slash + 1));
    Path = text.mid(from, slash + 1);

    if (!FileName.isEmpty()) {
        const qsizetype hash = FileName.indexOf('#');
        if (hash >= 0) {
            Fragment = FileName.mid(hash);
            FileName.truncate(hash);
        }
        const qsizetype dot = FileName.lastIndexOf('.');
        if (dot >= 0) {
            const QByteArray ext = FileName.mid(dot);
            if (!ext.contains(':') && !ext.contains('\\'))
                Extension = ext;
        }
    }

    // A last segment without an extension names a directory.
    if (Extension.isEmpty() && Query.isEmpty()) {
        Path += FileName;
        FileName.clear();
    }

    if (Path.startsWith('/'))
        Path.remove(0, 1);
    if (!Path.isEmpty() && !Path.endsWith('/'))
        Path += '/';
}
