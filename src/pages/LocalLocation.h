#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class TssURL;

// Where the file of an address lies in a saved copy: one folder per host, then the address's
// directories, then the file name. The saved file (LocalFileName) and every link rewritten to
// it (RelativeLocalLink) are both computed from this one place, so they always meet.
//
// The names are made safe for the disk and for a browser:
// - every name is a single component: "." and ".." (also written with "%2e") never name a
//   folder step, a directory ".." climbs one level but never above the host folder, empty
//   segments vanish, control bytes and backslashes become "_";
// - the bytes of an address are Windows-1252 text and become its Unicode characters (the
//   replacement bytes of SanitizeLocalName become "¡", "¿", "¦", "°");
// - each component fits in kMaxComponentBytes of UTF-8 and the whole relative path in
//   kMaxRelativePathBytes; longer names are shortened deterministically (a hash of the full
//   name keeps them apart) and keep their extension.

// The replacements that turn an address text into a local name, applied in this order over
// the whole text: "/" -> 0xA1 and "?" -> 0xBF from the first "?" on; "%20" -> " ";
// "&amp;" -> "&"; "%3A" -> 0xA6; "|" -> 0xA6; "*" -> 0xB0; ":" -> 0xA6; "//" -> "/".
// Letters compare ignoring case. Bytes in, bytes out (Windows-1252).
QByteArray SanitizeLocalName(const QByteArray& text);

class LocalLocation {
public:
    static constexpr int kMaxComponentBytes = 255;
    // Leaves room below the system's 4096-byte path limit for the folder the copy is saved in.
    static constexpr int kMaxRelativePathBytes = 3072;

    // The file of an address: its host folder (when it has a host; "host+port" for a port other
    // than 80), its directories and its file name (with the query and its type suffix, server
    // pages named as HTML, "index.htm" for a directory). The "#" part of the address does not
    // count, wherever it stands.
    static LocalLocation OfURL(const QByteArray& url);
    // The same, for an address without "#" whose parts the caller has split already.
    static LocalLocation OfURL(const QByteArray& url, const TssURL& parts);
    // The folder of a base directory address; any file part and "#" part of it are ignored.
    static LocalLocation OfDirectory(const QByteArray& base);

    QStringList Folders; // the host folder first, when there is a host
    QString File;        // empty for a directory

    // Folders and file joined with "/", relative to the folder the copy is saved in.
    QString RelativePath() const;
    // The link text that leads from a page in the folder `from` to this file: "../" steps and
    // names, ASCII only; every byte a browser would read differently is percent-encoded so
    // that the browser's decoding gives the name on disk.
    QByteArray LinkFrom(const LocalLocation& from) const;

    // The parts of the rules, for tests and for other users of local names.
    static QString ShortenComponent(const QString& name);
    static QByteArray EncodeForLink(const QString& name);
};
