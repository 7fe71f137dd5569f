#include "ui/main/TFormTarvik.h"

#include "engine/archives/ZipArchives.h"
#include "engine/documents/RegistryKeys.h"
#include "engine/documents/TTKApp.h"
#include "engine/documents/TTKTask.h"
#include "engine/run/EngineContext.h"
#include "engine/run/TarvikEngine.h"
#include "platform/MessageSink.h"
#include "platform/WebLauncher.h"
#include "schedule/TaskList.h"
#include "ui/archives/TDropTarget.h"
#include "ui/main/AddressCommands.h"
#include "ui/main/MainDrops.h"
#include "ui/main/MainMenuCommands.h"
#include "ui/main/MainMenus.h"
#include "ui/main/MainPanes.h"
#include "ui/main/MainSkin.h"
#include "ui/main/MainToolBar.h"
#include "ui/main/MainTray.h"
#include "ui/main/PanoviewPages.h"
#include "ui/main/RecentArchivesMenu.h"
#include "ui/main/TApplicata.h"
#include "ui/main/TFormStatus.h"
#include "ui/main/TMRUFileList.h"
#include "ui/main/TdlgAbout.h"
#include "ui/main/WindowPlacement.h"
#include "ui/tasks/TFormScheduler.h"
#include "ui/tasks/TdlgEditTask.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QWindowStateChangeEvent>

TFormTarvik::TFormTarvik(EngineContext& engine, QWidget* parent)
    : QMainWindow(parent), context_(engine), app_(engine.app()) {
    setObjectName("FormTarvik");
    setWindowTitle(QStringLiteral("Tarvik ") + QLatin1String(kProgramVersion));
    setMinimumSize(540, 400);
    resize(640, 480);

    // The run's parts and the task list with its scheduler live as long as the window.
    engine_ = std::make_unique<TarvikEngine>(app_);
    tasks_ = std::make_unique<TaskList>(app_, &engine_->Runner());
    engine_->Runner().Reschedule = [this](TTKTask& task) { tasks_->RescheduleTask(task); };
    engine_->Runner().Beep = [] { QApplication::beep(); };

    mruURLs_ = std::make_unique<TMRUFileList>(context_.store(), "Recent URLs", 20);
    mruFiles_ = std::make_unique<TMRUFileList>(context_.store(), "Recent ZIP files", 10);

    menus_ = std::make_unique<MainMenus>(*this);
    toolBar_ = std::make_unique<MainToolBar>(*this, *menus_);
    panes_ = std::make_unique<MainPanes>(*this, [this](const QString& indexPage) {
        if (hooks_.browse)
            hooks_.browse(indexPage);
    });
    address_ = std::make_unique<AddressCommands>(*this);
    drops_ = std::make_unique<MainDrops>(*this);
    skin_ = std::make_unique<MainSkin>(*this);
    recentArchives_ = std::make_unique<RecentArchivesMenu>(*this);
    menuCommands_ = std::make_unique<MainMenuCommands>(*this);
    menuCommands_->Connect();
    HostWindows();
    connect(panes_->pageControl, &QTabWidget::currentChanged, this, &TFormTarvik::PageControlChange);
    // The Explore view's label names the task it shows.
    connect(&app_, &TTKApp::currentTaskChanged, this, [this] {
        if (CurrentView() == View::Explore)
            PageControlChange(int(View::Explore));
    });
    PageControlChange(panes_->CurrentView());
    // Addresses and files dropped on the window; the key state of the drag's last move tells a
    // right-button drop apart. The Auto dialog is modal: it opens after the drop has ended.
    new TDropTarget(this, TDropTarget::Text | TDropTarget::Files,
                    [this](const QStringList& items, TDropKeyState keys, QPoint) {
                        const bool right = keys.buttons & Qt::RightButton;
                        QTimer::singleShot(0, this, [this, items, right] { DropItems(items, right); });
                    });
    tasks_->StartScheduler(1000);
}

TFormTarvik::~TFormTarvik() {
    tasks_->StopScheduler();
    if (TTKTask* running = engine_->Runner().RunningTask())
        engine_->Runner().StopTask(*running);
    // Hosted views may observe the task list and the engine: they go first.
    delete panes_->pageControl;
    panes_->pageControl = nullptr;
    delete panes_->pnlStatus;
    panes_->pnlStatus = nullptr;
    delete panes_->pcZips;
    panes_->pcZips = nullptr;
    tasks_.reset();
    engine_.reset();
}

// ---- hosting ------------------------------------------------------------------------------

void TFormTarvik::HostWindows() {
    status_ = new TFormStatus(*engine_);
    SetStatusWindow(status_);
    connect(tasks_.get(), &TaskList::refreshResources, status_, &TFormStatus::RefreshResources);

    scheduler_ = new TFormScheduler(app_, *tasks_);
    SetView(View::Tasks, scheduler_);
    connect(status_, &TFormStatus::runRequested, scheduler_,
            [this](TTKTask* task) { scheduler_->RunTask(task); });
    connect(scheduler_, &TFormScheduler::newTaskRequested, this, &TFormTarvik::NewDownloadTask);
    connect(scheduler_, &TFormScheduler::exploreRequested, this, [this] { ShowView(View::Explore); });
    connect(scheduler_, &TFormScheduler::browseOfflineRequested, this, [this](TTKTask*, const QString& path) {
        if (hooks_.browse)
            hooks_.browse(path);
        else
            QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    });
    connect(scheduler_, &TFormScheduler::browseOnlineRequested, this, [this](const QByteArray& url) {
        if (hooks_.browse)
            hooks_.browse(QString::fromLatin1(url));
        else
            OpenInBrowser(url);
    });
    // The home page on the maker's server is not reached from here: the page shipped with the
    // program greets the user until the browser view hosts the online one.
    auto* home = new QTextBrowser;
    home->setObjectName("HomePage");
    home->setOpenExternalLinks(true);
    home->setSource(QUrl::fromLocalFile(LocalHomePage()));
    SetView(View::Home, home);

    // The task editor comes with the task list.
    if (!hooks_.editNewTask)
        hooks_.editNewTask = [this](TTKTask& task) { return scheduler_->EditNewTask(task); };
    if (!hooks_.addTaskFromFile)
        hooks_.addTaskFromFile = [this](const QString& path) { scheduler_->AddTaskFromFile(path); };
    // The active tasks are loaded now, so that the scheduler starts due tasks before the task
    // list is first looked at.
    scheduler_->FormShow();
    menuCommands_->ForwardTaskMenu(*scheduler_);
    // Every task editor the task list opens, for the window's commands too, offers the recent
    // addresses.
    scheduler_->setEditorSetup([this](TdlgEditTask& editor) { editor.setRecentURLs(mruURLs_->Items()); });
}

void TFormTarvik::SetView(View view, QWidget* widget) {
    panes_->SetView(int(view), widget);
}

QWidget* TFormTarvik::ViewWidget(View view) const {
    return panes_->ViewWidget(int(view));
}

void TFormTarvik::SetStatusWindow(QWidget* widget) {
    panes_->SetStatusWindow(widget);
}

void TFormTarvik::SetZipPages(QWidget* zips, QWidget* pages) {
    panes_->SetZipPages(zips, pages);
}

QString TFormTarvik::ViewCaption(View view) {
    return MainPanes::ViewCaption(int(view));
}

void TFormTarvik::ShowView(View view) {
    panes_->ShowView(int(view));
}

TFormTarvik::View TFormTarvik::CurrentView() const {
    return View(panes_->CurrentView());
}

void TFormTarvik::PageControlChange(int view) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    panes_->ViewChanged(view, app_.CurrentTask ? app_.CurrentTask->TaskName : QString());
    // Future downloads can go to the selected archive only while one is selected.
    if (hooks_.selectedArchive)
        toolBar_->btnAddToSelectedZip->setEnabled(!hooks_.selectedArchive().isEmpty());
    QApplication::restoreOverrideCursor();
}

QComboBox* TFormTarvik::AddressBox() const {
    return toolBar_->cmbURL;
}

QComboBox* TFormTarvik::ProfileBox() const {
    return toolBar_->cmbProfile;
}

void TFormTarvik::SetApplicata(TApplicata* applicata) {
    applicata_ = applicata;
    // A handed-over address is taken as the first argument would be: a desktop that hands web
    // links to the program expects them to be acted on.
    connect(applicata, &TApplicata::Param, this, &TFormTarvik::HandleArgument);
    connect(applicata, &TApplicata::Restore, this, &TFormTarvik::BringToFront);
}

void TFormTarvik::BringToFront() {
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

// ---- start-up and closing -----------------------------------------------------------------

void TFormTarvik::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (shown_)
        return;
    shown_ = true;
    FormShow();
}

void TFormTarvik::FormShow() {
    ApplySkin();
    ShowView(app_.ZipPropertiesFirst ? View::Tasks : View::Home);
    // Settings are applied on the first activation; a window that is never activated (no
    // window manager) gets them once the event loop runs. The command-line arguments follow:
    // the first as the program's own, any further ones (a file manager opening several files at
    // once) as a second start would hand them over.
    QTimer::singleShot(0, this, [this] {
        FirstActivate();
        for (const QString& argument : std::as_const(arguments_))
            HandleArgument(argument);
    });
}

bool TFormTarvik::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate && shown_)
        FirstActivate();
    return QMainWindow::event(event);
}

void TFormTarvik::FirstActivate() {
    if (activated_)
        return;
    activated_ = true;
    if (!WindowPlacement::Restore(*this, context_.store(), app_.messages()))
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    menuCommands_->UpdateArchiveItems();
    QApplication::restoreOverrideCursor();
    toolBar_->cmbProfile->setToolTip(
        QStringLiteral("Select a profile to specify what,\nand how much, should be retrieved"));
    SetSaveMode(app_.GetSaveMode());
    mruURLs_->SetMaximum(app_.MaxURLHistory);
    mruURLs_->Load();
    mruFiles_->SetMaximum(app_.MaxFileHistory);
    mruFiles_->Load();
    recentArchives_->Rebuild();
    address_->FillAddressHistory();
    FillProfiles();
    // A first run that finds a proxy while none is used lets the user take it over.
    if (context_.installedNow() && !app_.UseProxy && hooks_.detectProxy && hooks_.showOptions &&
        !hooks_.detectProxy().isEmpty())
        hooks_.showOptions();
    panes_->SetIntranetFolder(app_.GetIntranetFolder());
    if (QSystemTrayIcon::isSystemTrayAvailable() && !tray_) {
        tray_ = MainTray::Create(*this, menus_->popMain);
        tray_->show();
    }
}

void TFormTarvik::ReloadRecentLists() {
    mruURLs_->Load();
    mruFiles_->Load();
    address_->FillAddressHistory();
    recentArchives_->Rebuild();
}

void TFormTarvik::HandleArgument(const QString& argument) {
    const QString lower = argument.toLower();
    if (lower.startsWith(QLatin1String("http://")) || lower.startsWith(QLatin1String("https://")))
        DropAddress(argument);
    else
        Param(argument);
}

void TFormTarvik::Param(const QString& parameter) {
    const QString lower = parameter.toLower();
    if (lower.endsWith(QLatin1String(".tkt"))) {
        if (hooks_.addTaskFromFile)
            hooks_.addTaskFromFile(QFileInfo(parameter).absoluteFilePath());
    } else if (lower.endsWith(QLatin1String(".zip"))) {
        if (hooks_.openZip)
            hooks_.openZip(QFileInfo(parameter).absoluteFilePath());
    }
}

void TFormTarvik::closeEvent(QCloseEvent* event) {
    // A zip operation handles the window's events while it runs: it is stopped before the window
    // goes and the temporary folder it may be writing into is removed.
    if (engine_->Archives().Busy() && hooks_.abortZipOperation && !hooks_.abortZipOperation()) {
        event->ignore();
        return;
    }
    if (tasks_->TaskIsRunning()) {
        if (!app_.messages().confirm(QString::fromLatin1(kStillRunning))) {
            event->ignore();
            return;
        }
        if (TTKTask* running = engine_->Runner().RunningTask())
            engine_->Runner().StopTask(*running);
    }
    closing_ = true;
    tasks_->StopScheduler();
    RemoveTemporaryFiles();
    WindowPlacement::Save(*this, context_.store());
    if (tray_)
        tray_->hide();
    event->accept();
}

void TFormTarvik::RemoveTemporaryFiles() {
    const QString temp = app_.GetTempFolder();
    if (!temp.toLower().contains(QLatin1String("tarvik")))
        return;
    QLabel progress(QStringLiteral("Removing temporary Tarvik files..."), nullptr, Qt::Dialog);
    progress.setWindowTitle(QStringLiteral("Removing temporary Tarvik files..."));
    progress.setMargin(16);
    if (isVisible())
        progress.show();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    QDir(temp).removeRecursively();
}

void TFormTarvik::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    // Minimised, the window leaves a drop zone for links; restored, the zone goes.
    const bool wasMinimised = static_cast<QWindowStateChangeEvent*>(event)->oldState() & Qt::WindowMinimized;
    if (isMinimized() && !wasMinimised && hooks_.showDropZone)
        hooks_.showDropZone();
    else if (!isMinimized() && wasMinimised && hooks_.hideDropZone)
        hooks_.hideDropZone();
}

// ---- commands -----------------------------------------------------------------------------

QStringList TFormTarvik::ProfileChoices() const {
    return address_->ProfileChoices();
}

void TFormTarvik::FillProfiles() {
    address_->FillProfiles();
}

bool TFormTarvik::QuickTarvik(const QString& address, const QString& profile, bool mapOnly, bool intranet) {
    return address_->QuickTarvik(address, profile, mapOnly, intranet);
}

void TFormTarvik::Go() {
    address_->Go();
}

void TFormTarvik::AddressEntered() {
    address_->AddressEntered();
}

void TFormTarvik::NewDownloadTask() {
    address_->NewDownloadTask();
}

void TFormTarvik::Map() {
    address_->Map();
}

void TFormTarvik::NewIntranetWebsite() {
    address_->NewIntranetWebsite();
}

void TFormTarvik::PasteURL() {
    address_->PasteURL();
}

void TFormTarvik::SetSaveMode(int mode) {
    address_->SetSaveMode(mode);
}

void TFormTarvik::DropAddress(const QString& address) {
    drops_->DropAddress(address);
}

void TFormTarvik::DropItems(const QStringList& items, bool rightButton) {
    drops_->DropItems(items, rightButton);
}

QString TFormTarvik::DroppedAddress() const {
    return drops_->DroppedAddress();
}

void TFormTarvik::AddRecentArchive(const QString& path) {
    recentArchives_->Add(path);
}

void TFormTarvik::RemoveRecentArchive(const QString& path) {
    recentArchives_->Remove(path);
}

void TFormTarvik::UpdateArchiveItems() {
    menuCommands_->UpdateArchiveItems();
}

void TFormTarvik::OpenRecentArchive(const QString& path) {
    recentArchives_->Open(path);
}

void TFormTarvik::OpenDatedArchive() {
    menuCommands_->OpenDatedArchive();
}

void TFormTarvik::OpenInBrowser(const QByteArray& address) {
    if (WebLauncher* web = app_.web())
        web->open(QString::fromLatin1(address));
}

void TFormTarvik::ApplySkin() {
    skin_->Apply();
}

void TFormTarvik::SelectSkin() {
    skin_->Select();
}

void TFormTarvik::ShowHelpContents() {
    const QString index = app_.folders().data + "Help/index.html";
    if (hooks_.browse)
        hooks_.browse(index);
    else
        QDesktopServices::openUrl(QUrl::fromLocalFile(index));
}

void TFormTarvik::ShowAbout() {
    TdlgAbout about(this);
    exec_(about);
}

QString TFormTarvik::LocalHomePage() const {
    return app_.folders().data + "Home/index.html";
}

void TFormTarvik::ShowPanoview(const QList<QPair<QByteArray, QByteArray>>& addressesAndTitles) {
    QList<PanoviewPages::Entry> entries;
    for (const auto& [address, title] : addressesAndTitles)
        entries.append({address, title});
    const QString page =
        PanoviewPages::Write(app_.GetTempFolder(), entries, QFileInfo(skin_->File("next.jpg")).path());
    if (!page.isEmpty())
        OpenInBrowser(QUrl::fromLocalFile(page).toEncoded());
}
