#include "ui/main/ArchiveViews.h"

#include "engine/archives/ZipArchives.h"
#include "engine/documents/TTKTask.h"
#include "engine/run/TarvikEngine.h"
#include "ui/archives/TFormDropBar.h"
#include "ui/archives/TFormZip.h"
#include "ui/archives/ZipCommands.h"
#include "ui/archives/ZipPagesView.h"
#include "ui/archives/ZipTreeView.h"
#include "ui/main/MainMenus.h"
#include "ui/main/MainPanes.h"
#include "ui/main/MainToolBar.h"
#include "ui/main/TFormStatus.h"
#include "ui/main/TFormTarvik.h"
#include "ui/tasks/TFormScheduler.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QMenu>
#include <QPointer>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <memory>

namespace {

using View = TFormTarvik::View;
constexpr int kZipsTab = 0;
constexpr int kPagesTab = 1;

void ConnectMenus(TFormTarvik& window, ZipCommands* zip) {
    MainMenus& menus = window.Menus();
    auto on = [&menus, zip](const char* name, auto command) {
        QObject::connect(menus.Item(name), &QAction::triggered, zip, command);
    };
    for (const char* name : {"miClose", "miZipClose"})
        on(name, [zip] { zip->Close(); });
    for (const char* name : {"miNewFileZip", "miZipNewFileZip", "pmiNewFileZip"})
        on(name, [zip] { zip->NewFileZip(); });
    on("miZipAdd", [zip] { zip->Add(); });
    on("miZipDelete", [zip] { zip->Delete(); });
    on("miZipUnzip", [zip] { zip->Unzip(); });
    on("miZipRename", [zip] { zip->Rename(); });
    const struct {
        const char* item;
        ZipCommands::BrowseWith program;
    } browsers[] = {{"miZipBrowseIE", ZipCommands::BrowseWith::InternetExplorer},
                    {"miZipBrowseNetscape", ZipCommands::BrowseWith::Netscape},
                    {"miZipBrowseNotepad", ZipCommands::BrowseWith::Notepad}};
    for (const auto& b : browsers) {
        // A browser that is not installed leaves its item disabled.
        menus.Item(b.item)->setEnabled(ZipCommands::BrowseAvailable(b.program));
        on(b.item, [zip, program = b.program] { zip->Browse(program); });
    }
    QObject::connect(zip, &ZipCommands::enablingChanged, &window, [&window] { window.UpdateArchiveItems(); });
}

// The drop zone lives while the window is minimised; it is no child of the window, which it
// would be hidden with.
void HostDropZone(TFormTarvik& window) {
    auto zone = std::make_shared<QPointer<TFormDropBar>>();
    MainWindowHooks& hooks = window.Hooks();
    hooks.showDropZone = [&window, zone] {
        if (!*zone)
            *zone = new TFormDropBar(
                [&window](const QStringList& items, TDropKeyState keys, QPoint) {
                    const bool right = keys.buttons & Qt::RightButton;
                    QTimer::singleShot(0, &window,
                                       [&window, items, right] { window.DropItems(items, right); });
                },
                window.Menus().popMain, [&window] { window.BringToFront(); });
        (*zone)->show();
    };
    // Released later: the zone's own "Restore" button may be what restores the window.
    hooks.hideDropZone = [zone] {
        if (*zone)
            (*zone)->deleteLater();
        *zone = nullptr;
    };
    QObject::connect(&window, &QObject::destroyed, [zone] { delete zone->data(); });
}

// The Browse view shows what is selected on the left: the chosen page or tree node of an archive
// (extracted for browsing first), or the chosen intranet folder's index page.
void BrowseSelection(TFormTarvik& window, ZipCommands* zip) {
    const MainWindowHooks& hooks = window.Hooks();
    if (!hooks.browse)
        return;
    MainPanes& panes = window.Panes();
    if (panes.pcZips->currentIndex() == MainPanes::kIntranetTab) {
        const QModelIndex folder = panes.tvIntranet->currentIndex();
        const QString page = panes.intranetModel->filePath(folder) + "/index.html";
        if (folder.isValid() && QFileInfo::exists(page))
            hooks.browse(page);
        return;
    }
    const QString file = zip->BrowseSelection(panes.pcZips->currentIndex() == kPagesTab);
    if (!file.isEmpty())
        hooks.browse(file);
}

void ConnectBrowseView(TFormTarvik& window, ZipCommands* zip) {
    MainPanes& panes = window.Panes();
    // The user switching to the Browse view (a program's own switch to it shows its own page).
    QObject::connect(panes.pageControl, &QTabWidget::tabBarClicked, zip, [&window, zip](int index) {
        if (index == int(View::Browse) && window.CurrentView() != View::Browse)
            QTimer::singleShot(0, zip, [&window, zip] { BrowseSelection(window, zip); });
    });
    // The user choosing another node or page while the Browse view is shown.
    auto chosen = [&window, zip](QAbstractItemView* view) {
        return [&window, zip, view] {
            if (window.CurrentView() == View::Browse && view->hasFocus())
                QTimer::singleShot(0, zip, [&window, zip] { BrowseSelection(window, zip); });
        };
    };
    QObject::connect(zip->Tree()->selectionModel(), &QItemSelectionModel::currentChanged, zip,
                     chosen(zip->Tree()));
    auto* pages = qobject_cast<QAbstractItemView*>(zip->Pages());
    QObject::connect(pages->selectionModel(), &QItemSelectionModel::currentChanged, zip, chosen(pages));
}

} // namespace

ArchiveViews ArchiveViews::Host(TFormTarvik& window) {
    ZipArchives& archives = window.Engine().Archives();
    MainPanes& panes = window.Panes();
    MainWindowHooks& hooks = window.Hooks();
    ArchiveViews views;

    // Owned by the left pane, so that the commands go with the views, before the engine does.
    auto* zip = new ZipCommands(window.App(), archives, panes.pcZips);
    views.Commands = zip;
    window.SetZipPages(zip->Tree(), zip->Pages());
    window.SetView(View::Properties, zip->Properties());

    hooks.openZip = [zip](const QString& path) {
        if (path.isEmpty())
            zip->Open();
        else
            zip->OpenZip(path);
    };
    hooks.selectedArchive = [&archives] {
        const TZipObj* selected = archives.SelectedZip();
        return selected ? QDir::toNativeSeparators(selected->ZipPath) : QString();
    };
    hooks.archiveFocused = [zip] { return zip->ArchiveCommandsEnabled(); };
    hooks.fileZipWizard = [zip](const QStringList& items) { zip->AddDropped(items); };
    hooks.abortZipOperation = [zip] { return zip->AskAbort(); };
    ConnectMenus(window, zip);

    QObject::connect(zip, &ZipCommands::propertiesViewWanted, &window, [&window](bool evenOverTasks) {
        if (evenOverTasks || window.CurrentView() != View::Tasks)
            window.ShowView(View::Properties);
    });
    QObject::connect(zip, &ZipCommands::zipsTabWanted, panes.pcZips,
                     [tabs = panes.pcZips] { tabs->setCurrentIndex(kZipsTab); });
    // The selection totals are reported only while the entry list is in sight.
    zip->PropertiesShown = window.CurrentView() == View::Properties;
    QObject::connect(panes.pageControl, &QTabWidget::currentChanged, zip,
                     [zip](int index) { zip->PropertiesShown = index == int(View::Properties); });
    if (TFormStatus* status = window.StatusWindow())
        QObject::connect(zip, &ZipCommands::selectionTotals, status,
                         [status](const QString& text) { status->ShowStatus(text); });
    // The pages tree is listed afresh when it comes into sight: a running task adds pages.
    QObject::connect(panes.pcZips, &QTabWidget::currentChanged, zip, [&archives](int index) {
        if (index == kPagesTab && archives.SelectedZip() && !archives.Busy() &&
            archives.ZipActivity == zaIdle && archives.ListingTarget == ltNone)
            archives.ListPages();
    });

    QObject::connect(&archives, &ZipArchives::recentArchiveAdded, &window,
                     [&window](const QString& path) { window.AddRecentArchive(path); });
    QObject::connect(&archives, &ZipArchives::recentArchiveRemoved, &window,
                     [&window](const QString& path) { window.RemoveRecentArchive(path); });
    QToolButton* addToSelected = window.ToolBar().btnAddToSelectedZip;
    addToSelected->setEnabled(archives.SelectedZip() != nullptr);
    QObject::connect(&archives, &ZipArchives::addToSelectedEnabled, addToSelected, &QToolButton::setEnabled);

    // The task list's Browse of a zip-mode task: its archive is opened and extracted, then the
    // task list shows the start page.
    if (TFormScheduler* scheduler = window.Scheduler())
        QObject::connect(scheduler, &TFormScheduler::extractForBrowsingRequested, zip, [zip](TTKTask* task) {
            if (task)
                zip->ExtractForBrowsing(task->Destination);
        });

    ConnectBrowseView(window, zip);
    HostDropZone(window);
    window.UpdateArchiveItems();
    return views;
}
