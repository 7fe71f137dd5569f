/*
 * Writes the Panoview overview as static HTML files. Write works out the number of body pages,
 * renders each with BodyPage, then saves the frame page from FramePage. The frame page loads
 * "pvbody1.htm" into its body frame, and each body page links to its neighbours by the same
 * "pvbodyN.htm" names Write saves under, so these names must stay in step.
 */
#include "ui/main/PanoviewPages.h"

#include "platform/Endpoints.h"

#include <QDir>
#include <QSaveFile>
#include <QUrl>

// A 60-pixel top row holds the tool bar. Below it, a 130-pixel left column holds the advertising
// pane and the rest is the body frame.
QByteArray PanoviewPages::FramePage() {
    return "<HTML><HEAD><TITLE>Panoview</TITLE></HEAD>\r\n"
           "<FRAMESET ROWS=\"60,*\">\r\n"
           "<FRAME SRC=\"" + EndpointURL(Endpoint::PanoviewToolbar) + "\" NAME=\"pvtoolbar\" SCROLLING=\"no\">\r\n"
           "<FRAMESET COLS=\"130,*\">\r\n"
           "<FRAME SRC=\"" + EndpointURL(Endpoint::PanoviewAdPane) + "\" NAME=\"pvadpane\">\r\n"
           "<FRAME SRC=\"pvbody1.htm\" NAME=\"pvbody\">\r\n"
           "</FRAMESET>\r\n"
           "<NOFRAMES><BODY>Panoview requires a frame capable browser.</BODY></NOFRAMES>\r\n"
           "</FRAMESET></HTML>\r\n";
}

QByteArray PanoviewPages::BodyPage(const QList<Entry>& entries, int page, const QString& skinFolder) {
    // The skin folder becomes an absolute file URL ending in "/", so picture names can be appended
    // directly.
    const QByteArray skin = QUrl::fromLocalFile(QDir(skinFolder).absolutePath() + "/").toEncoded();
    QByteArray html = "<HTML><HEAD><TITLE>Panoview</TITLE></HEAD><BODY>\r\n<IMG SRC=\"" + skin + "pvlogo.gif\"><BR>\r\n";
    // For example, page 2 with kPerPage 5 starts at entry 5 and lists entries 5 to 9, numbered 6
    // to 10.
    const int first = (page - 1) * kPerPage;
    for (int i = first; i < entries.size() && i < first + kPerPage; ++i) {
        const Entry& e = entries[i];
        html += "<TABLE BGCOLOR=\"#66CCCC\" HEIGHT=\"30\" WIDTH=\"96%\"><TR><TD><A HREF=\"" + e.address +
                "\" TARGET=\"_none\">" + QByteArray::number(i + 1) + ".  " + e.title + "</A></TD></TR></TABLE>\r\n";
        html += "<ILAYER SRC=\"" + e.address + "\" WIDTH=\"100%\" HEIGHT=\"400\"></ILAYER>\r\n"
                "<NOLAYER><TABLE BGCOLOR=\"#66CCCC\" WIDTH=\"96%\"><TR><TD><IFRAME SRC=\"" + e.address +
                "\" WIDTH=\"100%\" HEIGHT=\"400\"></IFRAME></TD></TR></TABLE></NOLAYER>\r\n<BR><BR>\r\n";
    }
    html += "<P ALIGN=\"right\">";
    if (page > 1)
        html += "<A HREF=\"pvbody" + QByteArray::number(page - 1) + ".htm\"><IMG SRC=\"" + skin +
                "previous.jpg\" ALT=\"Previous\" BORDER=\"0\"></A> ";
    // Next appears only when entries remain past this page. With 12 entries, page 2 (first 5) gets
    // Next since 10 < 12, and page 3 (first 10) does not since 15 ≥ 12.
    if (first + kPerPage < entries.size())
        html += "<A HREF=\"pvbody" + QByteArray::number(page + 1) + ".htm\"><IMG SRC=\"" + skin +
                "next.jpg\" ALT=\"Next\" BORDER=\"0\"></A>";
    html += "</P>\r\n</BODY></HTML>\r\n";
    return html;
}

QString PanoviewPages::Write(const QString& folder, const QList<Entry>& entries, const QString& skinFolder) {
    // A folder that cannot be made shows up as the first save failing.
    QDir().mkpath(folder);
    auto save = [&](const QString& name, const QByteArray& data) {
        // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
        // write leaves any earlier file intact.
        QSaveFile file(QDir(folder).filePath(name));
        return file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.commit();
    };
    // This is ceiling division with a floor of one page. No entries still give an empty
    // "pvbody1.htm" for the frame page to load, and 11 entries give 3 pages.
    const int pages = qMax(1, int((entries.size() + kPerPage - 1) / kPerPage));
    for (int k = 1; k <= pages; ++k)
        if (!save("pvbody" + QString::number(k) + ".htm", BodyPage(entries, k, skinFolder)))
            return QString();
    if (!save("panoview.htm", FramePage()))
        return QString();
    return QDir(folder).filePath("panoview.htm");
}
