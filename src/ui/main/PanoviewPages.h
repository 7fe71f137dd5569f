#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The Panoview overview of an archive's pages: a frame page with the tool bar and advertising
// frames and numbered body pages, five pages of the archive each, every one shown in an inline
// frame under its number and title. Addresses and titles are written as the pages hold them.
class PanoviewPages {
public:
    struct Entry {
        QByteArray address; // a "file://" address of the extracted page
        QByteArray title;
    };
    static constexpr int kPerPage = 5;

    // Writes "panoview.htm" and "pvbody1.htm"... into `folder`; returns the frame page's path, or
    // empty when a file could not be written. `skinFolder` holds "previous.jpg", "next.jpg" and
    // "pvlogo.gif".
    static QString Write(const QString& folder, const QList<Entry>& entries, const QString& skinFolder);

    static QByteArray FramePage();
    // Body page `page` (from 1) of `pages`.
    static QByteArray BodyPage(const QList<Entry>& entries, int page, const QString& skinFolder);
};
