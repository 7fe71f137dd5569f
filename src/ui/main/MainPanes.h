#pragma once

#include <QString>
#include <functional>

class QFileSystemModel;
class QLabel;
class QMainWindow;
class QSplitter;
class QTabWidget;
class QTreeView;
class QWidget;

// The main window's central area: the view label, the archive pane `pcZips` on the left with the
// intranet folder tree, the views' `PageControl` on the right, and `pnlStatus` below. Each page
// holds a disabled caption until its view is hosted.
class MainPanes {
public:
    static constexpr int kViewCount = 6;
    static constexpr int kIntranetTab = 2;

    // Builds the area as the central widget of `window`; `browseFolder` opens an intranet
    // folder's index page.
    MainPanes(QMainWindow& window, std::function<void(const QString& indexPage)> browseFolder);

    // Puts `widget` into view page `view` in place of what it held (the page takes it).
    void SetView(int view, QWidget* widget);
    QWidget* ViewWidget(int view) const;
    void SetStatusWindow(QWidget* widget);
    // The "Zips" and "Pages" tabs; a null widget leaves its tab as it is.
    void SetZipPages(QWidget* zips, QWidget* pages);
    void ShowView(int view);
    int CurrentView() const;
    static QString ViewCaption(int view);
    // The view label's text for `view`; the Explore view names the current task `taskName`.
    QString ViewLabel(int view, const QString& taskName) const;
    // Labels the view now shown; the views that do not work on the archives take the left pane's
    // room, Properties brings it back, Browse keeps it as the user left it.
    void ViewChanged(int view, const QString& taskName);
    // Stacks the archive pane over the views, or sets it beside them.
    void SetVertical(bool vertical);
    void SetIntranetFolder(const QString& folder);

    QWidget* central = nullptr;
    QLabel* lblView = nullptr;
    QSplitter* splitter = nullptr;
    QTabWidget* pcZips = nullptr;
    QTreeView* tvIntranet = nullptr;
    QFileSystemModel* intranetModel = nullptr;
    QTabWidget* pageControl = nullptr;
    QWidget* pnlStatus = nullptr;
};
