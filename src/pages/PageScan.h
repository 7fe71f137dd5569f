#pragma once

#include "pages/LinkFilter.h"
#include "pages/LocalLocation.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class FileTypeGroups;
class TTKProfile;

// One link of a page, as a candidate queue item.
struct FoundLink {
    int Pass = 0;        // 1 to 12, the pass that found it
    QByteArray Link;     // as written in the page
    QByteArray URL;      // absolute http address without its "#" part; empty when not http
    QByteArray BaseURL;  // the directory the link was resolved against
    QByteArray Referrer; // the page's address
    QByteArray Title;    // the link's text (tag passes), cleaned
    QString FileType;    // file type group of the address; "HTML" makes it a page
    int Level = 0;       // the page's level + 1
    int Mark = 0;        // the page's mark; 0 for a resource found on a page being mapped
    bool IsFrame = false;
    int TestLevel = 0; // the level the depth test used
};

// The part of a page's queue item that the scan reads.
struct ScannedPage {
    QByteArray URL;
    int Level = 0;
    int Mark = 1;
};

// Counts of one pass: links accepted, and those of them that were new to the queue.
struct PassCounts {
    int LinkCount = 0;
    int NewLinkCount = 0;
};

// What the page worker does with the links of one page: everything but the queue. It removes the
// BASE tag, takes the title, runs the link passes in their order, decides each link by the task's
// profile and rewrites it for offline browsing. The queue is reached only through `QueueLink`,
// which is given each accepted link (address already cut of its "#" part) and answers whether it
// was new and has been queued.
//
// Every pass reads the text as the server sent it, and the rewritten links are put in only once
// all passes have run: a link is judged and converted once, and no pass ever reads another's
// conversion as a link (a converted local name, resolved again, would be an address the site
// does not have). A value that an earlier pass has found already (an AREA tag is found by the A
// pass and by its own; a quoted string in a script may be a tag's value) is left to that pass.
class PageScan {
public:
    using QueueLink = std::function<bool(const FoundLink& link)>;
    // After each step of a pass, with the counts of the pass so far (the status line shows
    // ParsingStatusText), and once more when the pass has ended, with `ended` set (the status
    // line is cleared).
    using Progress = std::function<void(int pass, const PassCounts& counts, bool ended)>;
    // The address the queue holds for `url` (one that differs at most in letter case, also one
    // queued from this page before), or empty. The queue counts such addresses as one item and
    // fetches it once, under the first spelling met: every spelling of a link must lead to that
    // item's file. Without it, each link leads to the file of its own spelling.
    using HeldAddress = std::function<QByteArray(const QByteArray& url)>;

    struct PassSpec {
        const char* Opener;
        const char* Closer;
        const char* Attribute; // empty for the string passes
    };
    static constexpr int kPassCount = 12;
    static const PassSpec& Pass(int pass); // 1-based

    struct Result {
        QByteArray Text;          // the page as it is to be saved
        QByteArray PageBase;      // the directory declared by the BASE tag, or empty
        QByteArray Title;         // the page's title, or empty
        QList<PassCounts> Passes; // one entry per pass that ran, in order
        int LinkCount = 0;        // over all passes
        int NewLinkCount = 0;
    };

    // `startDirectory` is the directory of the task's first address. The profile and the groups
    // are read while a page is scanned, on the scanning thread: they must not change meanwhile
    // (give a copy of the task's profile).
    PageScan(const TTKProfile& profile, const FileTypeGroups& groups, const QByteArray& startDirectory,
             QueueLink queueLink, Progress progress = {}, HeldAddress heldAddress = {});

    // Whether "https://" links are followed and converted like http ones (off by default).
    void SetAllowSecure(bool allowed) {
        allowSecure_ = allowed;
        filter_.SetAllowSecure(allowed);
    }

    Result Scan(const QByteArray& text, const ScannedPage& page) const;

    // One pass over `text`, which it rewrites. `pageBase` is the BASE directory or empty;
    // `pageDirectory`, the directory of the page's address, when the caller has it already.
    PassCounts ExtractLinks(int pass, QByteArray& text, const ScannedPage& page, const QByteArray& pageBase,
                            const QByteArray& pageDirectory = QByteArray()) const;

    // Removes every BASE tag that has an HREF value; the result is the directory the first of
    // them declares, or empty when there is none. Tags whose name only begins with BASE stay.
    static QByteArray TakeBase(QByteArray& text, const QByteArray& pageURL);
    // The cleaned text between the first "<TITLE>" and the first "</TITLE>".
    static QByteArray PageTitle(const QByteArray& text);
    // The status line during a pass.
    static QString ParsingStatusText(const PassCounts& counts);

private:
    class Claims;
    // One pass over `text`, which it leaves alone: the values it finds are claimed in `claims`
    // with their conversions; values claimed by an earlier pass are passed over.
    PassCounts CollectLinks(int pass, const QByteArray& text, const ScannedPage& page, const QByteArray& pageBase,
                            const QByteArray& pageDirectory, Claims& claims) const;

    const TTKProfile& profile_;
    const FileTypeGroups& groups_;
    QByteArray startDirectory_;
    LinkFilter filter_;
    bool allowSecure_ = false;
    QueueLink queueLink_;
    Progress progress_;
    HeldAddress heldAddress_;
    // The local folder links are converted from, kept from pass to pass: the passes of a page
    // share it (a code base may differ).
    mutable QByteArray folderBase_;
    mutable std::optional<LocalLocation> folder_;
};
