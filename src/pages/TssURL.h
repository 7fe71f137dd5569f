#pragma once

#include <QByteArray>

// One address split into its parts by plain text rules. The rules decide which addresses count
// as equal and where their files lie, so they are kept exactly and never replaced by a general
// URL parser. Addresses are bytes (8-bit page text); a backslash counts as "/".
class TssURL {
public:
    TssURL() = default;
    explicit TssURL(const QByteArray& url) { SplitURL(url); }

    // Clears every part and fills them from `url`.
    void SplitURL(const QByteArray& url);

    QByteArray URL;       // the text last given to SplitURL
    QByteArray Protocol;  // the scheme with "://", or empty
    QByteArray Host;      // empty when there is none (a host of "." counts as none)
    QByteArray Port;      // digits as written, or empty
    QByteArray Path;      // directories, no leading "/", a trailing "/" when not empty
    QByteArray FileName;  // last segment without query and fragment; empty for a directory
    QByteArray Extension; // from the file name's last "." on, or empty
    QByteArray Query;     // from the first "?" to the end, "?" included
    QByteArray Fragment;  // from the file name's first "#" on, "#" included

private:
    void Split(const QByteArray& url);
};
