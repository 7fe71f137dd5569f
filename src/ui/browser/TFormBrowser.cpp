/*
 * Builds the Browse view's button row and address box at construction, with a private profile
 * whose request interceptor is the OfflineGuard. The page and the view are made only on first
 * show, and an address asked for before then waits in pending_. Page signals drive the handler
 * methods, which set the buttons, the address box and the status text. The guard's local flag is
 * set before each load the view starts and set again on each main-frame navigation, so it tracks
 * the page about to be shown.
 */
#include "ui/browser/TFormBrowser.h"

#include "engine/documents/TTKApp.h"
#include "ui/browser/BrowserPage.h"
#include "ui/browser/OfflineGuard.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWebEngineProfile>
#include <QWebEngineView>

namespace {

QToolButton* NavButton(const QString& name, const QString& tip, const QString& icon, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setToolTip(tip);
    button->setAutoRaise(true);
    button->setIcon(QIcon::fromTheme(icon));
    // Without a theme icon the button shows its tip as text, so it is not left blank.
    if (button->icon().isNull())
        button->setText(tip);
    return button;
}

// The address box: Enter navigates and goes no further.
class EnterFilter : public QObject {
public:
    EnterFilter(std::function<void()> enter, QObject* parent) : QObject(parent), enter_(std::move(enter)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Both Return and keypad Enter navigate; returning true keeps the key from reaching
            // the combo box as well.
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                enter_();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> enter_;
};

} // namespace

TFormBrowser::TFormBrowser(TTKApp& app, QWidget* parent) : QWidget(parent), app_(app) {
    setObjectName("TFormBrowser");
    setWindowTitle("Browse");
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    panel_ = new QWidget(this);
    panel_->setObjectName("Panel1");
    auto* row = new QHBoxLayout(panel_);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(2);
    btnBack_ = NavButton("btnBrowserBack", "Back", "go-previous", panel_);
    btnForward_ = NavButton("btnBrowserForward", "Forward", "go-next", panel_);
    btnStop_ = NavButton("btnBrowserStop", "Stop", "process-stop", panel_);
    btnRefresh_ = NavButton("btnBrowserRefresh", "Refresh", "view-refresh", panel_);
    btnHome_ = NavButton("btnBrowserHome", "Home", "go-home", panel_);
    for (QToolButton* b : {btnBack_, btnForward_, btnStop_, btnRefresh_, btnHome_})
        row->addWidget(b);
    cmbURL_ = new QComboBox(panel_);
    cmbURL_->setObjectName("cmbBrowserURL");
    cmbURL_->setEditable(true);
    cmbURL_->setInsertPolicy(QComboBox::NoInsert);
    cmbURL_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The filter is a child of this form, so it lives as long as the address box it watches.
    cmbURL_->lineEdit()->installEventFilter(
        new EnterFilter([this] { NavigateTo(cmbURL_->currentText()); }, this));
    row->addWidget(cmbURL_, 1);
    // The button row keeps its height; the page below takes the rest.
    panel_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    layout->addWidget(panel_);

    // One private profile: nothing is kept on disk, no page is written to a cache.
    profile_ = new QWebEngineProfile(this);
    profile_->setHttpCacheType(QWebEngineProfile::NoCache);
    profile_->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    guard_ = new OfflineGuard(this);
    profile_->setUrlRequestInterceptor(guard_);

    connect(btnBack_, &QToolButton::clicked, this, [this] {
        if (view_)
            view_->back();
    });
    connect(btnForward_, &QToolButton::clicked, this, [this] {
        if (view_)
            view_->forward();
    });
    connect(btnStop_, &QToolButton::clicked, this, [this] {
        if (view_)
            view_->stop();
    });
    connect(btnRefresh_, &QToolButton::clicked, this, [this] {
        if (view_)
            view_->reload();
    });
    // The browser's own home page is an empty one.
    connect(btnHome_, &QToolButton::clicked, this, [this] { NavigateTo(QStringLiteral("about:blank")); });
    ApplyColours();
}

TFormBrowser::~TFormBrowser() {
    // The page must go before its profile.
    delete view_;
    delete page_;
}

void TFormBrowser::ApplyColours() {
    QPalette p = palette();
    // The setting is read as an ARGB value through QColor::fromRgba.
    p.setColor(QPalette::Window, QColor::fromRgba(app_.PanelColor));
    setPalette(p);
}

void TFormBrowser::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!view_)
        CreateBrowser();
}

void TFormBrowser::CreateBrowser() {
    page_ = new BrowserPage(profile_, *guard_, this);
    view_ = new QWebEngineView(this);
    view_->setObjectName("wbBrowser");
    view_->setPage(page_);
    // A stretch of 1 gives the page all the height the fixed button row leaves.
    static_cast<QVBoxLayout*>(layout())->addWidget(view_, 1);
    connect(page_, &BrowserPage::beforeNavigate, this,
            [this](const QUrl& url, bool mainFrame, QWebEnginePage::NavigationType) {
                if (mainFrame)
                    BeforeNavigate(url);
                else
                    FrameBeforeNavigate(url);
            });
    connect(page_, &BrowserPage::frameComplete, this, &TFormBrowser::FrameNavigateComplete);
    connect(page_, &QWebEnginePage::loadStarted, this, &TFormBrowser::DownloadBegin);
    // The ok flag is ignored, so "Done." and the history entry follow a failed load too.
    connect(page_, &QWebEnginePage::loadFinished, this, [this](bool) {
        DownloadComplete();
        NavigateComplete(page_->url());
    });
    connect(page_, &QWebEnginePage::linkHovered, this, &TFormBrowser::StatusTextChange);
    // Back and Forward follow the browser's own state from its first change on.
    QAction* back = page_->action(QWebEnginePage::Back);
    QAction* forward = page_->action(QWebEnginePage::Forward);
    // Both actions are read each time, not only the one that changed, so one handler serves all
    // three signals.
    auto commandStates = [this, back, forward] {
        CommandStateChange(1, forward->isEnabled());
        CommandStateChange(2, back->isEnabled());
    };
    connect(back, &QAction::changed, this, commandStates);
    connect(forward, &QAction::changed, this, commandStates);
    // Each navigation reports both states, as the browser control does.
    connect(page_, &QWebEnginePage::urlChanged, this, commandStates);
    if (!pending_.isEmpty()) {
        const QUrl url = pending_;
        pending_.clear();
        // A load queued before first show sets the guard here, just before its first request, as
        // NavigateTo does.
        guard_->SetLocal(url.isLocalFile());
        view_->load(url);
    }
}

QUrl TFormBrowser::AddressUrl(const QString& address) {
    const QString text = address.trimmed();
    if (text.startsWith('/'))
        return QUrl::fromLocalFile(text);
    const QUrl url = QUrl::fromUserInput(text);
    return url;
}

void TFormBrowser::NavigateTo(const QString& address) {
    const QUrl url = AddressUrl(address);
    // Empty or unparsable text gives an invalid URL and is dropped, with no status change.
    if (!url.isValid())
        return;
    if (!view_) {
        pending_ = url;
        return;
    }
    // The guard knows before the first request whether the page comes from the copy.
    guard_->SetLocal(url.isLocalFile());
    view_->load(url);
}

void TFormBrowser::ShowStatus(const QString& text) {
    if (statusLine_)
        statusLine_->setText(text);
    emit statusShown(text);
}

static QString AddressText(const QUrl& url) {
    // Local files are shown as paths, so the box and its list read like what the user types.
    return url.isLocalFile() ? url.toLocalFile() : url.toString();
}

void TFormBrowser::BeforeNavigate(const QUrl& url) {
    // The flag stays set when a local page moves to another offline scheme: from a file page to
    // about:blank or to a data: URL, it stays guarded. A move to an http address clears it, and
    // such a move only gets this far when acceptNavigationRequest let it through as typed,
    // clicked, or back or forward.
    guard_->SetLocal(url.isLocalFile() || (guard_->Local() && OfflineGuard::Offline(url)));
    btnStop_->setEnabled(true);
    cmbURL_->setEditText(AddressText(url));
    ShowStatus("Opening Page...");
}

void TFormBrowser::NavigateComplete(const QUrl& url) {
    ShowStatus("Done.");
    const QString address = AddressText(url);
    // An empty URL gives empty text, and nothing is added to the list for it.
    if (address.isEmpty())
        return;
    // The comparison ignores case: an address already listed in any case is not added again, and
    // its place in the list is kept.
    for (int i = 0; i < cmbURL_->count(); ++i)
        if (cmbURL_->itemText(i).compare(address, Qt::CaseInsensitive) == 0)
            return;
    // Inserting into the list must not change what the box shows.
    const QString shown = cmbURL_->currentText();
    cmbURL_->insertItem(0, address);
    cmbURL_->setEditText(shown);
}

void TFormBrowser::StatusTextChange(const QString& text) {
    ShowStatus(text);
}

void TFormBrowser::DownloadBegin() {
    btnStop_->setEnabled(true);
}

void TFormBrowser::DownloadComplete() {
    btnStop_->setEnabled(false);
}

void TFormBrowser::CommandStateChange(int command, bool enabled) {
    if (command == 1)
        btnForward_->setEnabled(enabled);
    else if (command == 2)
        btnBack_->setEnabled(enabled);
}

void TFormBrowser::FrameBeforeNavigate(const QUrl&) {
    // Parameters are unused; a frame's navigation only lights Stop and updates the status text.
    btnStop_->setEnabled(true);
    ShowStatus("Navigating Frame...");
}

void TFormBrowser::FrameNavigateComplete(const QUrl&) {
    ShowStatus("Done.");
}

QStringList TFormBrowser::History() const {
    // The list is read in its shown order, and NavigateComplete inserts at the top.
    QStringList items;
    for (int i = 0; i < cmbURL_->count(); ++i)
        items << cmbURL_->itemText(i);
    return items;
}
