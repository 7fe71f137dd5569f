#include "ui/main/TFormTarvik.h"

#include "engine/documents/RegistryKeys.h"
#include "engine/documents/TTKApp.h"
#include "engine/documents/TTKTask.h"
#include "engine/run/EngineContext.h"
#include "engine/run/QuickTask.h"
#include "engine/run/TarvikEngine.h"
#include "pages/UrlUtils.h"
#include "platform/Endpoints.h"
#include "platform/IniFile.h"
#include "platform/MessageSink.h"
#include "platform/WebLauncher.h"
#include "profiles/TTKProfile.h"
#include "schedule/TaskList.h"
#include "ui/main/DownloadsFolderMenu.h"
#include "ui/main/MainMenus.h"
#include "ui/main/PanoviewPages.h"
#include "ui/main/TFormStatus.h"
#include "ui/tasks/TFormScheduler.h"
#include "ui/main/TApplicata.h"
#include "ui/main/TMRUFileList.h"
#include "ui/main/TdlgAbout.h"
#include "ui/main/TdlgAutoTarvik.h"
#include "ui/main/TdlgSelectSkin.h"
#include "ui/main/WindowPlacement.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QWindowStateChangeEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QSplitter>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QTreeView>
#include <QUrl>

namespace {

constexpr int kViewCount = 6;
const char* const kViewCaptions[kViewCount] = {"Properties", "Browse", "Tasks", "Sockets", "Explore", "Home"};
const char* const kViewPages[kViewCount] = {"tsProperties", "tsBrowse", "tsTasks", "tsSockets", "tsExplore", "tsHome"};

QToolButton* MakeButton(QWidget* parent, const char* name, const QString& hint) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    return b;
}

bool HasProtocol(const QString& item) {
    const int colon = item.indexOf(QLatin1String("://"));
    return colon > 0 && !item.startsWith(QLatin1String("file://"), Qt::CaseInsensitive);
}

} // namespace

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
    BuildToolBar();
    BuildPanes();
    ConnectMenus();
    HostWindows();
    setAcceptDrops(true);
    tasks_->StartScheduler(1000);
}

TFormTarvik::~TFormTarvik() {
    tasks_->StopScheduler();
    if (TTKTask* running = engine_->Runner().RunningTask())
        engine_->Runner().StopTask(*running);
    // Hosted views may observe the task list and the engine: they go first.
    delete pageControl_;
    pageControl_ = nullptr;
    delete pnlStatus_;
    pnlStatus_ = nullptr;
    tasks_.reset();
    engine_.reset();
}

// ---- layout -------------------------------------------------------------------------------

void TFormTarvik::BuildToolBar() {
    QToolBar* bar = addToolBar(QStringLiteral("Tool Bar"));
    bar->setObjectName("tbMain");
    bar->setMovable(false);

    btnNewZip_ = MakeButton(bar, "btnNewZip", "New Task...");
    btnNewZip_->setMenu(menus_->popNew);
    btnNewZip_->setPopupMode(QToolButton::MenuButtonPopup);
    btnOpen_ = MakeButton(bar, "btnOpen", "Open zip file...");
    btnDownloads_ = MakeButton(bar, "btnDownloads", "Downloads Folder");
    btnDownloads_->setMenu(menus_->popDownloads);
    btnDownloads_->setPopupMode(QToolButton::MenuButtonPopup);
    for (QToolButton* b : {btnNewZip_, btnOpen_, btnDownloads_})
        bar->addWidget(b);
    bar->addSeparator();

    cmbProfile_ = new QComboBox(bar);
    cmbProfile_->setObjectName("cmbProfile");
    cmbProfile_->setMinimumContentsLength(14);
    cmbProfile_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    bar->addWidget(cmbProfile_);

    btnTarvikMode_ = MakeButton(bar, "btnTarvikMode", QString());
    btnIntranetMode_ = MakeButton(bar, "btnIntranetMode", QString());
    btnAddToSelectedZip_ = MakeButton(bar, "btnAddToSelectedZip", "Add future downloads to currently selected zip");
    for (QToolButton* b : {btnTarvikMode_, btnIntranetMode_, btnAddToSelectedZip_}) {
        b->setCheckable(true);
        bar->addWidget(b);
    }
    btnHelp_ = MakeButton(bar, "btnHelp", "Help Contents");
    bar->addWidget(btnHelp_);

    // The address bar has a row of its own, so that the address box is never pushed out of sight.
    addToolBarBreak();
    bar = addToolBar(QStringLiteral("Address Bar"));
    bar->setObjectName("tbAddress");
    bar->setMovable(false);
    auto* address = new QLabel(QStringLiteral("Address:"), bar);
    address->setObjectName("lblAddress");
    address->setContentsMargins(4, 0, 4, 0);
    bar->addWidget(address);
    cmbURL_ = new QComboBox(bar);
    cmbURL_->setObjectName("cmbURL");
    cmbURL_->setEditable(true);
    cmbURL_->setInsertPolicy(QComboBox::NoInsert);
    cmbURL_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    cmbURL_->setMinimumContentsLength(12);
    address->setBuddy(cmbURL_);
    bar->addWidget(cmbURL_);
    btnGO_ = MakeButton(bar, "btnGO", "Go");
    btnGO_->setMenu(menus_->popGO);
    btnGO_->setPopupMode(QToolButton::MenuButtonPopup);
    bar->addWidget(btnGO_);
    animation_ = new QLabel(bar);
    animation_->setObjectName("imgAnimation");
    bar->addWidget(animation_);

    connect(btnNewZip_, &QToolButton::clicked, this, [this] { NewDownloadTask(); });
    connect(btnOpen_, &QToolButton::clicked, this, [this] { menus_->Item("miOpen")->trigger(); });
    connect(btnDownloads_, &QToolButton::clicked, this,
            [this] { QDesktopServices::openUrl(QUrl::fromLocalFile(app_.GetDownloadsFolder())); });
    connect(menus_->popDownloads, &QMenu::aboutToShow, this, [this] { FillDownloadsMenu(menus_->popDownloads); });
    connect(btnTarvikMode_, &QToolButton::clicked, this, [this] { SetSaveMode(0); });
    connect(btnIntranetMode_, &QToolButton::clicked, this, [this] { SetSaveMode(1); });
    connect(btnHelp_, &QToolButton::clicked, this, &TFormTarvik::ShowHelpContents);
    connect(btnGO_, &QToolButton::clicked, this, &TFormTarvik::Go);
    connect(cmbURL_->lineEdit(), &QLineEdit::returnPressed, this, &TFormTarvik::AddressEntered);
}

void TFormTarvik::BuildPanes() {
    auto* central = new QWidget(this);
    central->setObjectName("pnlMain");
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    lblView_ = new QLabel(QStringLiteral(" Browse - Zip Files"), central);
    lblView_->setObjectName("lblView");
    lblView_->setAutoFillBackground(true);
    column->addWidget(lblView_);

    splitter_ = new QSplitter(Qt::Horizontal, central);
    splitter_->setObjectName("Splitter");
    pcZips_ = new QTabWidget(splitter_);
    pcZips_->setObjectName("pcZips");
    for (const char* caption : {"Zips", "Pages"}) {
        auto* placeholder = new QLabel(QString::fromLatin1(caption), pcZips_);
        placeholder->setObjectName(QStringLiteral("ts") + caption);
        placeholder->setAlignment(Qt::AlignCenter);
        placeholder->setEnabled(false);
        pcZips_->addTab(placeholder, QString::fromLatin1(caption));
    }
    intranetModel_ = new QFileSystemModel(this);
    intranetModel_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    tvIntranet_ = new QTreeView(pcZips_);
    tvIntranet_->setObjectName("tvIntranet");
    tvIntranet_->setModel(intranetModel_);
    for (int c = 1; c < intranetModel_->columnCount(); ++c)
        tvIntranet_->setColumnHidden(c, true);
    tvIntranet_->header()->hide();
    pcZips_->addTab(tvIntranet_, QStringLiteral("Personal Intranet"));
    connect(pcZips_, &QTabWidget::currentChanged, this, [this](int index) {
        lblView_->setText(index == 2 ? QStringLiteral(" Browse - Personal Web") : QStringLiteral(" Browse - Zip Files"));
    });
    connect(tvIntranet_, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
        const QString index_html = intranetModel_->filePath(index) + "/index.html";
        if (hooks_.browse && QFileInfo::exists(index_html))
            hooks_.browse(index_html);
    });

    pageControl_ = new QTabWidget(splitter_);
    pageControl_->setObjectName("PageControl");
    for (int v = 0; v < kViewCount; ++v) {
        auto* page = new QWidget(pageControl_);
        page->setObjectName(kViewPages[v]);
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* placeholder = new QLabel(QString::fromLatin1(kViewCaptions[v]), page);
        placeholder->setObjectName(QStringLiteral("placeholder"));
        placeholder->setAlignment(Qt::AlignCenter);
        placeholder->setEnabled(false);
        layout->addWidget(placeholder);
        pageControl_->addTab(page, QString::fromLatin1(kViewCaptions[v]));
    }
    // A second click on the active Browse tab widens the view ("Click twice to toggle wide-view").
    connect(pageControl_, &QTabWidget::tabBarClicked, this, [this](int index) {
        if (index == int(View::Browse) && pageControl_->currentIndex() == index) {
            const bool visible = pcZips_->isVisible();
            pcZips_->setVisible(!visible);
        }
    });
    pageControl_->setTabToolTip(int(View::Browse), QStringLiteral("Click twice to toggle wide-view"));
    splitter_->addWidget(pcZips_);
    splitter_->addWidget(pageControl_);
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 1);
    splitter_->setSizes({270, 370});
    column->addWidget(splitter_, 1);

    pnlStatus_ = new QWidget(central);
    pnlStatus_->setObjectName("pnlStatus");
    auto* statusLayout = new QVBoxLayout(pnlStatus_);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    auto* statusPlaceholder = new QLabel(QStringLiteral("Ready"), pnlStatus_);
    statusPlaceholder->setObjectName("placeholder");
    statusPlaceholder->setMargin(3);
    statusLayout->addWidget(statusPlaceholder);
    column->addWidget(pnlStatus_);
    setCentralWidget(central);
}

// ---- hosting ------------------------------------------------------------------------------

void TFormTarvik::HostWindows() {
    status_ = new TFormStatus(*engine_);
    SetStatusWindow(status_);
    connect(tasks_.get(), &TaskList::refreshResources, status_, &TFormStatus::RefreshResources);

    scheduler_ = new TFormScheduler(app_, *tasks_);
    SetView(View::Tasks, scheduler_);
    connect(status_, &TFormStatus::runRequested, scheduler_, [this](TTKTask* task) { scheduler_->RunTask(task); });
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
    ForwardTaskMenu();
}

void TFormTarvik::ForwardTaskMenu() {
    // The Task menu keeps its own shape (separators, shortcuts); each item runs the task list's
    // command of the same role and follows its enabling.
    const struct {
        const char* item;
        const char* command;
    } pairs[] = {{"miTaskEdit", "pmiEdit"},
                 {"miTaskDelete", "pmiDelete"},
                 {"miTaskRun", "pmiRun"},
                 {"miTaskStop", "pmiStop"},
                 {"miTaskSchedule", "pmiSchedule"},
                 {"miTaskUnschedule", "pmiUnschedule"},
                 {"miTaskCopy", "pmiCopy"},
                 {"miTaskCopyURL", "pmiCopyStartPageURL"},
                 {"miTaskCopyLocalURL", "pmiCopyLocalStartPageURL"},
                 {"miTaskBrowse", "pmiBrowse"},
                 {"miTaskOffline", "pmiOffline"},
                 {"miTaskOnline", "pmiBrowseInternet"},
                 {"miOfflineIE", "pmiOfflineInternetExplorer"},
                 {"miOfflineNetscape", "pmiOfflineNetscapeNavigator"},
                 {"miOfflineIntegrated", "pmiOfflineBrowser"},
                 {"miOnlineIE", "pmiOnlineInternetExplorer"},
                 {"miOnlineNetscape", "pmiOnlineNetscapeNavigator"},
                 {"miOnlineIntegrated", "pmiOnlineBrowser"},
                 {"miTaskExplore", "pmiExplore"}};
    for (const auto& p : pairs) {
        QAction* item = menus_->Item(p.item);
        QAction* command = scheduler_->findChild<QAction*>(p.command);
        if (!command)
            if (auto* menu = scheduler_->findChild<QMenu*>(p.command))
                command = menu->menuAction();
        if (!command)
            continue;
        item->setEnabled(command->isEnabled());
        connect(command, &QAction::changed, item, [item, command] { item->setEnabled(command->isEnabled()); });
        if (!item->menu())
            connect(item, &QAction::triggered, command, [command] { command->trigger(); });
    }
}

void TFormTarvik::SetView(View view, QWidget* widget) {
    QWidget* page = pageControl_->widget(int(view));
    if (QWidget* old = ViewWidget(view))
        delete old;
    widget->setParent(page);
    page->layout()->addWidget(widget);
    widget->show();
}

QWidget* TFormTarvik::ViewWidget(View view) const {
    QWidget* page = pageControl_->widget(int(view));
    QLayoutItem* item = page->layout()->itemAt(0);
    return item ? item->widget() : nullptr;
}

void TFormTarvik::SetStatusWindow(QWidget* widget) {
    if (QLayoutItem* item = pnlStatus_->layout()->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    widget->setParent(pnlStatus_);
    pnlStatus_->layout()->addWidget(widget);
    widget->show();
}

void TFormTarvik::SetZipPages(QWidget* zips, QWidget* pages) {
    QWidget* hosts[] = {zips, pages};
    for (int i = 0; i < 2; ++i) {
        if (!hosts[i])
            continue;
        const QString caption = pcZips_->tabText(i);
        QWidget* old = pcZips_->widget(i);
        pcZips_->removeTab(i);
        delete old;
        pcZips_->insertTab(i, hosts[i], caption);
    }
    pcZips_->setCurrentIndex(0);
}

QString TFormTarvik::ViewCaption(View view) {
    return QString::fromLatin1(kViewCaptions[int(view)]);
}

void TFormTarvik::ShowView(View view) {
    pageControl_->setCurrentIndex(int(view));
}

TFormTarvik::View TFormTarvik::CurrentView() const {
    return View(pageControl_->currentIndex());
}

void TFormTarvik::SetApplicata(TApplicata* applicata) {
    applicata_ = applicata;
    connect(applicata, &TApplicata::Param, this, &TFormTarvik::Param);
    connect(applicata, &TApplicata::Restore, this, [this] {
        setWindowState(windowState() & ~Qt::WindowMinimized);
        show();
        raise();
        activateWindow();
    });
}

// ---- menus --------------------------------------------------------------------------------

void TFormTarvik::ConnectMenus() {
    MainMenus& m = *menus_;
    auto on = [this, &m](const char* name, auto slot) { connect(m.Item(name), &QAction::triggered, this, slot); };

    on("miNewTarvik", [this] { NewDownloadTask(); });
    on("miZipNewTarvik", [this] { NewDownloadTask(); });
    on("miTaskNew", [this] { NewDownloadTask(); });
    on("pmiNewDownloadTask", [this] { NewDownloadTask(); });
    on("pmiGoNewDownloadTask", [this] { NewDownloadTask(); });
    on("pmiNewIntranet", [this] { NewIntranetWebsite(); });
    on("pmiGO", [this] { Go(); });
    on("pmiGoMap", [this] { Map(); });
    on("miSpecialDated", [this] { OpenDatedArchive(); });
    on("pmiSpecialDated", [this] { OpenDatedArchive(); });
    on("miExit", [this] { close(); });
    on("pmiExit", [this] { close(); });
    on("miPasteURL", [this] { PasteURL(); });
    on("pmiPasteURL", [this] { PasteURL(); });
    on("pmiRestore", [this] {
        setWindowState(windowState() & ~Qt::WindowMinimized);
        show();
        raise();
        activateWindow();
    });
    on("pmiAddToCurrentZip", [this] { btnAddToSelectedZip_->setChecked(true); });
    on("miContents", [this] { ShowHelpContents(); });
    on("miAbout", [this] { ShowAbout(); });
    on("miSelectSkin", [this] { SelectSkin(); });
    on("miOnlineHelp", [this] { OpenInBrowser(EndpointURL(Endpoint::OnlineHelp)); });
    on("miNews", [this] { OpenInBrowser(EndpointURL(Endpoint::News)); });
    on("miTour", [this] { OpenInBrowser(EndpointURL(Endpoint::Tour)); });
    on("miMakerHome", [this] { OpenInBrowser(EndpointURL(Endpoint::MakerHome)); });
    on("miReleaseNotes", [this] {
        if (hooks_.browse)
            hooks_.browse(app_.folders().data + "Release_Notes.htm");
    });
    on("miSplitHorizontally", [this] { ToggleZipPaneOrientation(false); });
    on("miSplitVertically", [this] { ToggleZipPaneOrientation(true); });
    on("miPreferences", [this] {
        if (hooks_.showOptions && hooks_.showOptions()) {
            mruURLs_->SetMaximum(app_.MaxURLHistory);
            mruURLs_->Load();
            SetSaveMode(app_.GetSaveMode());
        }
    });
    on("pmiOptions", [this] { menus_->Item("miPreferences")->trigger(); });
    on("miProfilesEditor", [this] {
        if (hooks_.showProfileEditor)
            hooks_.showProfileEditor();
    });
    for (const char* name : {"miOpen", "miZipOpen"})
        on(name, [this] {
            // The archive view's open dialog; without it nothing opens.
            if (hooks_.openZip)
                hooks_.openZip(QString());
        });
    on("pmiWizard", [this] {
        setWindowState(windowState() & ~Qt::WindowMinimized);
        raise();
        QuickTarvik(droppedAddress_, QString(), false, btnIntranetMode_->isChecked());
    });

    connect(m.Menu("mnuEdit"), &QMenu::aboutToShow, this, &TFormTarvik::UpdateEditMenu);
    for (const char* name : {"mnuFile", "mnuZip", "mnuTask"})
        connect(m.Menu(name), &QMenu::aboutToShow, this, &TFormTarvik::UpdateArchiveItems);
    connect(m.Menu("miDownloadsFolder"), &QMenu::aboutToShow, this,
            [this] { FillDownloadsMenu(menus_->Menu("miDownloadsFolder")); });
    connect(m.Menu("miSpecial"), &QMenu::aboutToShow, this, &TFormTarvik::SetSpecialCaptions);
    connect(m.Menu("pmiSpecial"), &QMenu::aboutToShow, this, &TFormTarvik::SetSpecialCaptions);
    // The Edit menu's first four act on the focused edit box.
    auto editAction = [](auto act) {
        QWidget* focus = QApplication::focusWidget();
        if (auto* combo = qobject_cast<QComboBox*>(focus); combo && combo->lineEdit())
            focus = combo->lineEdit();
        if (auto* edit = qobject_cast<QLineEdit*>(focus))
            (edit->*act)();
    };
    on("miUndo", [editAction] { editAction(&QLineEdit::undo); });
    on("miCut", [editAction] { editAction(&QLineEdit::cut); });
    on("miCopy", [editAction] { editAction(&QLineEdit::copy); });
    on("miPaste", [editAction] { editAction(&QLineEdit::paste); });
    SetSpecialCaptions();
    UpdateArchiveItems();
}

void TFormTarvik::UpdateEditMenu() {
    MainMenus& m = *menus_;
    for (const char* n : {"miUndo", "miCut", "miCopy", "miPaste"})
        m.Item(n)->setEnabled(false);
    QWidget* focus = QApplication::focusWidget();
    if (auto* combo = qobject_cast<QComboBox*>(focus); combo && combo->lineEdit())
        focus = combo->lineEdit();
    if (auto* edit = qobject_cast<QLineEdit*>(focus)) {
        m.Item("miCut")->setEnabled(edit->hasSelectedText());
        m.Item("miCopy")->setEnabled(edit->hasSelectedText());
        m.Item("miUndo")->setEnabled(edit->isUndoAvailable());
        m.Item("miPaste")->setEnabled(!QApplication::clipboard()->text().isEmpty());
    }
}

void TFormTarvik::UpdateArchiveItems() {
    const bool selected = hooks_.selectedArchive && !hooks_.selectedArchive().isEmpty() && hooks_.archiveFocused &&
                          hooks_.archiveFocused();
    for (QAction* a : menus_->ArchiveItems())
        a->setEnabled(selected);
    // Commands whose windows are not hosted yet stay disabled.
    MainMenus& m = *menus_;
    m.Item("miOpen")->setEnabled(bool(hooks_.openZip));
    m.Item("miZipOpen")->setEnabled(bool(hooks_.openZip));
    btnOpen_->setEnabled(bool(hooks_.openZip));
    for (const char* n : {"miNewFileZip", "miZipNewFileZip", "pmiNewFileZip"})
        m.Item(n)->setEnabled(bool(hooks_.fileZipWizard));
    m.Item("miPreferences")->setEnabled(bool(hooks_.showOptions));
    m.Item("pmiOptions")->setEnabled(bool(hooks_.showOptions));
    m.Item("miProfilesEditor")->setEnabled(bool(hooks_.showProfileEditor));
    m.Item("miSpecialDated")->setEnabled(bool(hooks_.openZip));
    m.Item("pmiSpecialDated")->setEnabled(bool(hooks_.openZip));
}

void TFormTarvik::FillDownloadsMenu(QMenu* menu) {
    DownloadsFolderMenu::Fill(
        menu, app_.GetDownloadsFolder(),
        [this](const QString& path) {
            if (hooks_.openZip)
                hooks_.openZip(path);
        },
        [this] { QDesktopServices::openUrl(QUrl::fromLocalFile(app_.GetDownloadsFolder())); });
}

void TFormTarvik::SetSpecialCaptions() {
    const QString caption = DownloadsFolderMenu::SpecialCaption(DownloadsFolderMenu::ShortDate(QDate::currentDate()));
    menus_->Item("miSpecialDated")->setText(caption);
    menus_->Item("pmiSpecialDated")->setText(caption);
}

void TFormTarvik::OpenDatedArchive() {
    const QString path = DownloadsFolderMenu::DatedArchivePath(app_.GetDownloadsFolder(),
                                                               DownloadsFolderMenu::ShortDate(QDate::currentDate()));
    if (hooks_.openZip)
        hooks_.openZip(path);
    btnAddToSelectedZip_->setChecked(true);
}

void TFormTarvik::ToggleZipPaneOrientation(bool vertical) {
    splitter_->setOrientation(vertical ? Qt::Horizontal : Qt::Vertical);
}

void TFormTarvik::RebuildReopenMenu() {
    QMenu* file = menus_->Menu("mnuFile");
    if (reopenMenu_) {
        file->removeAction(reopenSeparator_);
        file->removeAction(reopenMenu_->menuAction());
        delete reopenSeparator_;
        delete reopenMenu_;
        reopenSeparator_ = nullptr;
        reopenMenu_ = nullptr;
    }
    const QStringList& items = mruFiles_->Items();
    if (items.isEmpty())
        return;
    QAction* before = menus_->Item("miClose");
    reopenMenu_ = new QMenu(QStringLiteral("&Reopen"), file);
    reopenMenu_->setObjectName("miReopen");
    reopenMenu_->menuAction()->setObjectName("miReopen");
    reopenSeparator_ = new QAction(file);
    reopenSeparator_->setSeparator(true);
    file->insertAction(before, reopenSeparator_);
    file->insertMenu(before, reopenMenu_);
    for (int i = 0; i < items.size(); ++i) {
        QAction* a = reopenMenu_->addAction("&" + QString::number(i + 1) + " " + items[i]);
        connect(a, &QAction::triggered, this, [this, path = items[i]] { OpenRecentArchive(path); });
    }
}

void TFormTarvik::AddRecentArchive(const QString& path) {
    mruFiles_->Add(path);
    mruFiles_->Save();
    RebuildReopenMenu();
}

void TFormTarvik::OpenRecentArchive(const QString& path) {
    if (QFileInfo::exists(path)) {
        if (hooks_.openZip)
            hooks_.openZip(path);
        return;
    }
    app_.messages().error(QStringLiteral("The file ") + path + QStringLiteral(" no longer exists."));
    mruFiles_->Remove(path);
    mruFiles_->Save();
    mruFiles_->Load();
    RebuildReopenMenu();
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
    // window manager) gets them once the event loop runs. The command-line argument follows.
    QTimer::singleShot(0, this, [this] {
        FirstActivate();
        if (!arguments_.isEmpty())
            HandleArgument(arguments_.first());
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
    UpdateArchiveItems();
    QApplication::restoreOverrideCursor();
    cmbProfile_->setToolTip(QStringLiteral("Select a profile to specify what,\nand how much, should be retrieved"));
    SetSaveMode(app_.GetSaveMode());
    mruURLs_->SetMaximum(app_.MaxURLHistory);
    mruURLs_->Load();
    mruFiles_->SetMaximum(app_.MaxFileHistory);
    mruFiles_->Load();
    RebuildReopenMenu();
    const QString typed = cmbURL_->currentText();
    cmbURL_->clear();
    cmbURL_->addItems(mruURLs_->Items());
    cmbURL_->setEditText(typed);
    FillProfiles();
    // A first run that finds a proxy while none is used lets the user take it over.
    if (context_.installedNow() && !app_.UseProxy && hooks_.detectProxy && hooks_.showOptions &&
        !hooks_.detectProxy().isEmpty())
        hooks_.showOptions();
    const QString intranet = app_.GetIntranetFolder();
    tvIntranet_->setRootIndex(intranetModel_->setRootPath(intranet));
    if (QSystemTrayIcon::isSystemTrayAvailable() && !tray_) {
        tray_ = new QSystemTrayIcon(windowIcon(), this);
        tray_->setObjectName("TrayIcon");
        tray_->setToolTip(windowTitle());
        tray_->setContextMenu(menus_->popMain);
        tray_->show();
    }
}

void TFormTarvik::HandleArgument(const QString& argument) {
    const QString lower = argument.toLower();
    if (lower.startsWith(QLatin1String("http://")))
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
    QStringList names = TTKProfile::ListNamed(app_.ProfilesFolder);
    names.prepend(QStringLiteral("Custom"));
    return names;
}

void TFormTarvik::FillProfiles() {
    const QString chosen = cmbProfile_->currentText();
    cmbProfile_->clear();
    cmbProfile_->addItems(ProfileChoices());
    const int index = cmbProfile_->findText(chosen);
    // A first start offers the whole site rather than the editor.
    int fallback = cmbProfile_->findText(QStringLiteral("Whole Site"));
    cmbProfile_->setCurrentIndex(index >= 0 ? index : (fallback >= 0 ? fallback : 0));
}

bool TFormTarvik::QuickTarvik(const QString& address, const QString& profile, bool mapOnly, bool intranet) {
    QuickTaskRequest request;
    request.URL = address.trimmed().toUtf8();
    request.ProfileName = profile;
    request.MapOnly = mapOnly;
    request.Intranet = intranet;
    request.Category = tasks_->ShowingActiveTasks() || tasks_->Category().isEmpty() ? app_.LastCategory
                                                                                     : tasks_->Category();
    if (request.Category.isEmpty())
        request.Category = QStringLiteral("General");
    if (hooks_.selectedArchive && btnAddToSelectedZip_->isChecked())
        request.TargetArchive = hooks_.selectedArchive();
    QuickTaskResult made = CreateQuickTask(app_, request);
    if (!made.Task) {
        app_.messages().error(made.Error);
        return false;
    }
    QDir().mkpath(QFileInfo(made.Task->FilePath).path());
    const bool named = !profile.isEmpty() && profile != QLatin1String("Custom");
    bool added = false;
    if (named) {
        made.Task->Schedule = "Now";
        made.Task->Status = tsScheduled;
        TTKTask* task = made.Task.release();
        added = tasks_->AddTask(task);
        if (!added)
            delete task;
    } else if (hooks_.editNewTask && hooks_.editNewTask(*made.Task)) {
        TTKTask* task = made.Task.release();
        added = tasks_->AddTask(task);
        if (!added)
            delete task;
    }
    mruURLs_->Add(address.trimmed());
    mruURLs_->Save();
    mruURLs_->Load();
    const QString typed = cmbURL_->currentText();
    cmbURL_->clear();
    cmbURL_->addItems(mruURLs_->Items());
    cmbURL_->setEditText(typed);
    ShowView(View::Tasks);
    return added;
}

void TFormTarvik::Go() {
    QuickTarvik(cmbURL_->currentText(), cmbProfile_->currentText(), false, btnIntranetMode_->isChecked());
}

void TFormTarvik::AddressEntered() {
    if (cmbURL_->currentText().trimmed().isEmpty())
        return;
    Go();
}

void TFormTarvik::NewDownloadTask() {
    QuickTarvik(cmbURL_->currentText(), QString(), false, btnIntranetMode_->isChecked());
}

void TFormTarvik::Map() {
    QuickTarvik(cmbURL_->currentText(), cmbProfile_->currentText(), true, btnIntranetMode_->isChecked());
}

void TFormTarvik::NewIntranetWebsite() {
    QuickTarvik(cmbURL_->currentText(), QString(), false, true);
}

void TFormTarvik::PasteURL() {
    const QString text = QApplication::clipboard()->text().trimmed();
    if (text.isEmpty())
        return;
    QByteArray url = text.toUtf8();
    if (!NormalizeHttpURL(url))
        return;
    cmbURL_->setEditText(QString::fromUtf8(url));
    QuickTarvik(QString::fromUtf8(url), QString(), false, btnIntranetMode_->isChecked());
}

void TFormTarvik::DropAddress(const QString& address) {
    droppedAddress_ = address.left(255);
    const QStringList profiles = TTKProfile::ListNamed(app_.ProfilesFolder);
    std::optional<QString> chosen;
    if (hooks_.autoDialog) {
        chosen = hooks_.autoDialog(droppedAddress_, profiles);
    } else {
        TdlgAutoTarvik dialog(droppedAddress_, profiles, this);
        if (dialog.exec() == QDialog::Accepted)
            chosen = dialog.ChosenProfile();
    }
    if (chosen)
        QuickTarvik(droppedAddress_, *chosen, false, btnIntranetMode_->isChecked());
}

void TFormTarvik::DropItems(const QStringList& items, bool rightButton) {
    if (items.isEmpty())
        return;
    if (rightButton) {
        droppedAddress_ = items.first().left(255);
        QMenu* menu = menus_->popRightDrop;
        for (QAction* a : menu->actions())
            if (a->property("profileItem").toBool())
                delete a;
        QAction* before = menus_->Item("pmiWizard");
        for (const QString& profile : TTKProfile::ListNamed(app_.ProfilesFolder)) {
            auto* a = new QAction(profile, menu);
            a->setProperty("profileItem", true);
            connect(a, &QAction::triggered, this, [this, profile] {
                QuickTarvik(droppedAddress_, profile, false, btnIntranetMode_->isChecked());
            });
            menu->insertAction(before, a);
        }
        menu->popup(QCursor::pos());
        return;
    }
    auto front = [this] {
        setWindowState(windowState() & ~Qt::WindowMinimized);
        show();
        raise();
        activateWindow();
    };
    if (items.size() > 1) {
        front();
        if (hooks_.fileZipWizard)
            hooks_.fileZipWizard(items);
        return;
    }
    const QString item = items.first();
    if (HasProtocol(item)) {
        DropAddress(item);
    } else if (item.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive)) {
        front();
        if (hooks_.openZip)
            hooks_.openZip(item);
    } else if (item.endsWith(QLatin1String(".tkt"), Qt::CaseInsensitive)) {
        if (hooks_.addTaskFromFile)
            hooks_.addTaskFromFile(item);
    }
}

void TFormTarvik::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls() || event->mimeData()->hasText())
        event->acceptProposedAction();
}

void TFormTarvik::dropEvent(QDropEvent* event) {
    QStringList items;
    const QMimeData* data = event->mimeData();
    if (data->hasUrls()) {
        for (const QUrl& url : data->urls())
            items.append(url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded));
    } else if (data->hasText()) {
        items.append(data->text().trimmed());
    }
    event->acceptProposedAction();
    const bool right = event->buttons() & Qt::RightButton;
    // The Auto dialog is modal: it opens after the drop has ended.
    QTimer::singleShot(0, this, [this, items, right] { DropItems(items, right); });
}

void TFormTarvik::SetSaveMode(int mode) {
    btnTarvikMode_->setChecked(mode == 0);
    btnIntranetMode_->setChecked(mode != 0);
    app_.SetSaveMode(mode == 0 ? 0 : 1);
    btnTarvikMode_->setToolTip(QStringLiteral("New tasks are saved in zip files in ") + app_.GetDownloadsFolder());
    btnIntranetMode_->setToolTip(QStringLiteral("New tasks are saved as a Personal Intranet in ") +
                                 app_.GetIntranetFolder());
}

void TFormTarvik::OpenInBrowser(const QByteArray& address) {
    if (WebLauncher* web = app_.web())
        web->open(QString::fromLatin1(address));
}

QString TFormTarvik::SkinFile(const QString& name) const {
    // A skin without a picture borrows the Default skin's, so no button is left empty.
    for (const QString& folder : {app_.GetSkinFolder(), app_.folders().home + "Skins/Default/",
                                  app_.folders().data + "Skins/Default/"})
        if (QFileInfo::exists(folder + name))
            return folder + name;
    return QString();
}

void TFormTarvik::ApplySkin() {
    // The skin's four colours: its own settings file, else the program's interface colours.
    const IniFile skin(app_.GetSkinFolder() + "skin.ini");
    auto colour = [&skin](const char* key, TColor fallback) {
        const QColor c(QString::fromLatin1(skin.readString("Skin", key)));
        return c.isValid() ? c : QColor::fromRgb(fallback);
    };
    auto paint = [](QWidget* w, QPalette::ColorRole role, const QColor& c) {
        QPalette p = w->palette();
        p.setColor(role, c);
        w->setPalette(p);
        w->setAutoFillBackground(true);
    };
    paint(centralWidget(), QPalette::Window, colour("Window Color", app_.WindowColor));
    paint(lblView_, QPalette::Window, colour("View Label Color", app_.CaptionColor));
    QPalette label = lblView_->palette();
    label.setColor(QPalette::WindowText, Qt::white);
    lblView_->setPalette(label);
    splitter_->setStyleSheet(QStringLiteral("QSplitter::handle { background: %1; }")
                                 .arg(colour("Splitter Color", app_.SplitterColor).name()));
    paint(pcZips_, QPalette::Window, colour("Panel Color", app_.PanelColor));

    const struct {
        QToolButton* button;
        const char* file;
        const char* text;
    } buttons[] = {{btnNewZip_, "new.bmp", "New"},           {btnOpen_, "open.bmp", "Open"},
                   {btnDownloads_, "dwnloads.bmp", "Downloads"}, {btnTarvikMode_, "tkmode.bmp", "Zip"},
                   {btnIntranetMode_, "pimode.bmp", "Intranet"}, {btnAddToSelectedZip_, "addtocur.bmp", "Add"},
                   {btnHelp_, "help.bmp", "Help"},           {btnGO_, "go.bmp", "Go"}};
    for (const auto& b : buttons) {
        const QString file = SkinFile(QString::fromLatin1(b.file));
        b.button->setText(QString::fromLatin1(b.text));
        b.button->setIcon(file.isEmpty() ? QIcon() : QIcon(file));
        b.button->setIconSize(QSize(24, 24));
        b.button->setToolButtonStyle(file.isEmpty() ? Qt::ToolButtonTextOnly : Qt::ToolButtonTextBesideIcon);
    }
    const QString animation = SkinFile(QStringLiteral("tkanim.gif"));
    animation_->setPixmap(animation.isEmpty() ? QPixmap() : QPixmap(animation));
    if (!animation.isEmpty()) {
        setWindowIcon(QIcon(animation));
        if (tray_)
            tray_->setIcon(windowIcon());
    }
    if (status_)
        status_->ApplyColours();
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

void TFormTarvik::SelectSkin() {
    const QString remembered = app_.Skin;
    TdlgSelectSkin dialog(
        app_.folders().home + "Skins", app_.Skin,
        [this](const QString& name) {
            app_.SetSkin(name);
            ApplySkin();
        },
        [this] { OpenInBrowser(EndpointURL(Endpoint::Skins)); }, this);
    if (exec_(dialog) != QDialog::Accepted) {
        app_.SetSkin(remembered);
        ApplySkin();
    }
}

QString TFormTarvik::LocalHomePage() const {
    return app_.folders().data + "Home/index.html";
}

void TFormTarvik::ShowPanoview(const QList<QPair<QByteArray, QByteArray>>& addressesAndTitles) {
    QList<PanoviewPages::Entry> entries;
    for (const auto& [address, title] : addressesAndTitles)
        entries.append({address, title});
    const QString page = PanoviewPages::Write(app_.GetTempFolder(), entries, QFileInfo(SkinFile("next.jpg")).path());
    if (!page.isEmpty())
        OpenInBrowser(QUrl::fromLocalFile(page).toEncoded());
}
