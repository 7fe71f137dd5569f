/*
 * Builds the window's central area: a view label over a splitter, with the archive tab widget on
 * the left, the view tab widget on the right and a status panel below. Every page starts with a
 * disabled placeholder label. SetView, SetStatusWindow and SetZipPages replace these placeholders
 * with real widgets and delete what they replace. ViewChanged and the Browse tab's second click
 * decide whether the archive pane is shown. The view constants index both name arrays and the
 * tabs, because the pages are added in array order.
 */
#include "ui/main/MainPanes.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QMainWindow>
#include <QSplitter>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// Index 5, Home, has no constant; ViewLabel reaches it through its default case.
const char* const kViewCaptions[MainPanes::kViewCount] = {"Properties", "Browse",  "Tasks",
                                                          "Sockets",    "Explore", "Home"};
const char* const kViewPages[MainPanes::kViewCount] = {"tsProperties", "tsBrowse",  "tsTasks",
                                                       "tsSockets",    "tsExplore", "tsHome"};
constexpr int kPropertiesView = 0;
constexpr int kBrowseView = 1;
constexpr int kTasksView = 2;
constexpr int kSocketsView = 3;
constexpr int kExploreView = 4;

} // namespace

MainPanes::MainPanes(QMainWindow& window, std::function<void(const QString& indexPage)> browseFolder) {
    central = new QWidget(&window);
    central->setObjectName("pnlMain");
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    lblView = new QLabel(QStringLiteral(" Browse - Zip Files"), central);
    lblView->setObjectName("lblView");
    lblView->setAutoFillBackground(true);
    column->addWidget(lblView);

    splitter = new QSplitter(Qt::Horizontal, central);
    splitter->setObjectName("Splitter");
    pcZips = new QTabWidget(splitter);
    pcZips->setObjectName("pcZips");
    // These two tabs take indices 0 and 1, which SetZipPages relies on. The intranet tree added
    // after them lands at index 2, kIntranetTab.
    for (const char* caption : {"Zips", "Pages"}) {
        auto* placeholder = new QLabel(QString::fromLatin1(caption), pcZips);
        placeholder->setObjectName(QStringLiteral("ts") + caption);
        placeholder->setAlignment(Qt::AlignCenter);
        placeholder->setEnabled(false);
        pcZips->addTab(placeholder, QString::fromLatin1(caption));
    }
    intranetModel = new QFileSystemModel(central);
    // Only folders are listed, without the "." and ".." entries.
    intranetModel->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    tvIntranet = new QTreeView(pcZips);
    tvIntranet->setObjectName("tvIntranet");
    tvIntranet->setModel(intranetModel);
    // Every column but the name (column 0) is hidden, which leaves a plain folder tree.
    for (int c = 1; c < intranetModel->columnCount(); ++c)
        tvIntranet->setColumnHidden(c, true);
    tvIntranet->header()->hide();
    pcZips->addTab(tvIntranet, QStringLiteral("Personal Intranet"));
    // The Browse view's label names what it browses: the intranet or the archives.
    QObject::connect(pcZips, &QTabWidget::currentChanged, lblView, [this] {
        // Only the Browse view's label depends on pcZips' tab, so other views keep their label
        // when the tab changes.
        if (pageControl && pageControl->currentIndex() == kBrowseView)
            lblView->setText(ViewLabel(kBrowseView, QString()));
    });
    QObject::connect(
        tvIntranet, &QTreeView::doubleClicked, tvIntranet,
        [model = intranetModel, browseFolder = std::move(browseFolder)](const QModelIndex& index) {
            // For example, a double-click on /site/docs looks for /site/docs/index.html; a folder
            // without one does nothing.
            const QString indexPage = model->filePath(index) + "/index.html";
            if (QFileInfo::exists(indexPage))
                browseFolder(indexPage);
        });

    pageControl = new QTabWidget(splitter);
    pageControl->setObjectName("PageControl");
    // Each page gets a layout whose item 0 is the placeholder; ViewWidget reads that item.
    for (int v = 0; v < kViewCount; ++v) {
        auto* page = new QWidget(pageControl);
        page->setObjectName(kViewPages[v]);
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* placeholder = new QLabel(QString::fromLatin1(kViewCaptions[v]), page);
        placeholder->setObjectName(QStringLiteral("placeholder"));
        placeholder->setAlignment(Qt::AlignCenter);
        placeholder->setEnabled(false);
        layout->addWidget(placeholder);
        pageControl->addTab(page, QString::fromLatin1(kViewCaptions[v]));
    }
    // A second click on the active Browse tab widens the view ("Click twice to toggle wide-view").
    QObject::connect(pageControl, &QTabWidget::tabBarClicked, pageControl,
                     [views = pageControl, zips = pcZips](int index) {
                         // tabBarClicked is emitted before the tab bar switches. If currentIndex
                         // already equals Browse, this is a second click and toggles pcZips; the
                         // first click only switches.
                         if (index == kBrowseView && views->currentIndex() == index)
                             zips->setVisible(!zips->isVisible());
                     });
    pageControl->setTabToolTip(kBrowseView, QStringLiteral("Click twice to toggle wide-view"));
    splitter->addWidget(pcZips);
    splitter->addWidget(pageControl);
    // When the window resizes, the archive pane keeps its width and the views take the extra room.
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({270, 370});
    column->addWidget(splitter, 1);

    pnlStatus = new QWidget(central);
    pnlStatus->setObjectName("pnlStatus");
    auto* statusLayout = new QVBoxLayout(pnlStatus);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    auto* statusPlaceholder = new QLabel(QStringLiteral("Ready"), pnlStatus);
    statusPlaceholder->setObjectName("placeholder");
    statusPlaceholder->setMargin(3);
    statusLayout->addWidget(statusPlaceholder);
    column->addWidget(pnlStatus);
    window.setCentralWidget(central);
}

// Deleting the old widget also removes it from the page's layout, so the new widget becomes item
// 0. `view` must be 0 to 5 and `widget` must not be null.
void MainPanes::SetView(int view, QWidget* widget) {
    QWidget* page = pageControl->widget(view);
    if (QWidget* old = ViewWidget(view))
        delete old;
    widget->setParent(page);
    page->layout()->addWidget(widget);
    widget->show();
}

QWidget* MainPanes::ViewWidget(int view) const {
    QWidget* page = pageControl->widget(view);
    QLayoutItem* item = page->layout()->itemAt(0);
    return item ? item->widget() : nullptr;
}

void MainPanes::SetStatusWindow(QWidget* widget) {
    // takeAt hands over the layout item, so both the item and its widget are deleted here.
    if (QLayoutItem* item = pnlStatus->layout()->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    widget->setParent(pnlStatus);
    pnlStatus->layout()->addWidget(widget);
    widget->show();
}

// Removing and reinserting at the same index keeps each tab's caption and position. removeTab does
// not delete the page, so it is deleted explicitly. The intranet tab at index 2 is never touched.
void MainPanes::SetZipPages(QWidget* zips, QWidget* pages) {
    QWidget* hosts[] = {zips, pages};
    for (int i = 0; i < 2; ++i) {
        if (!hosts[i])
            continue;
        const QString caption = pcZips->tabText(i);
        QWidget* old = pcZips->widget(i);
        pcZips->removeTab(i);
        delete old;
        pcZips->insertTab(i, hosts[i], caption);
    }
    // Any tab shuffling above may move the current tab, so Zips is selected again.
    pcZips->setCurrentIndex(0);
}

QString MainPanes::ViewCaption(int view) {
    return QString::fromLatin1(kViewCaptions[view]);
}

QString MainPanes::ViewLabel(int view, const QString& taskName) const {
    switch (view) {
    case kPropertiesView:
        return QStringLiteral(" Zip Properties");
    case kBrowseView:
        return pcZips->currentIndex() == kIntranetTab ? QStringLiteral(" Browse - Personal Web")
                                                      : QStringLiteral(" Browse - Zip Files");
    case kTasksView:
        return QStringLiteral(" Tasks");
    case kSocketsView:
        return QStringLiteral(" Connections");
    case kExploreView:
        return QStringLiteral(" Exploring Task: ") + taskName;
    default:
        // Home (view 5) and any other value fall through to this label.
        return QStringLiteral(" Tarvik Home");
    }
}

void MainPanes::ViewChanged(int view, const QString& taskName) {
    lblView->setText(ViewLabel(view, taskName));
    // Browse leaves pcZips as it is, so a wide-view toggle made by clicking its tab survives.
    if (view == kPropertiesView)
        pcZips->show();
    else if (view != kBrowseView)
        pcZips->hide();
}

void MainPanes::ShowView(int view) {
    pageControl->setCurrentIndex(view);
}

int MainPanes::CurrentView() const {
    return pageControl->currentIndex();
}

void MainPanes::SetVertical(bool vertical) {
    // "Vertical" means a vertical dividing line, so `true` sets a Qt::Horizontal splitter with the
    // panes side by side.
    splitter->setOrientation(vertical ? Qt::Horizontal : Qt::Vertical);
}

void MainPanes::SetIntranetFolder(const QString& folder) {
    // setRootPath makes the model load that folder and returns its index, which becomes the tree's
    // root.
    tvIntranet->setRootIndex(intranetModel->setRootPath(folder));
}
