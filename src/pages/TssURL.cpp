#include "pages/TssURL.h"

void TssURL::SplitURL(const QByteArray& url) {
    *this = TssURL();
    URL = url;
    QByteArray rest = url;
    rest.replace('\\', '/');

    const qsizetype scheme = rest.indexOf("://");
    if (scheme >= 0) {
        Protocol = rest.left(scheme + 3);
        rest.remove(0, scheme + 3);
    }

    qsizetype hostEnd = 0;
    while (hostEnd < rest.size() && rest[hostEnd] != '/' && rest[hostEnd] != ':')
        ++hostEnd;
    Host = rest.left(hostEnd);
    rest.remove(0, hostEnd);
    if (Host == ".")
        Host.clear();
    if (rest.isEmpty())
        return;

    if (rest.startsWith(':')) {
        qsizetype portEnd = 1;
        while (portEnd < rest.size() && rest[portEnd] != '/')
            ++portEnd;
        Port = rest.mid(1, portEnd - 1);
        rest.remove(0, portEnd);
    }

    const qsizetype query = rest.indexOf('?');
    if (query >= 0) {
        Query = rest.mid(query);
        rest.truncate(query);
    }

    const qsizetype slash = rest.lastIndexOf('/');
    FileName = rest.mid(slash + 1);
    Path = rest.left(slash + 1);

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
