#include "ui/browser/TFormBrowseHome.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

TFormBrowseHome::TFormBrowseHome(QWidget* parent) : QWidget(parent) {
    setObjectName("TFormBrowseHome");
    setWindowTitle("Home");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Neither read from nor written to a cache: a private profile without one.
    profile_ = new QWebEngineProfile(this);
    profile_->setHttpCacheType(QWebEngineProfile::NoCache);
    profile_->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
}

TFormBrowseHome::~TFormBrowseHome() {
    // The page must go before its profile.
    delete view_;
}

void TFormBrowseHome::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!view_)
        CreateBrowser();
}

void TFormBrowseHome::CreateBrowser() {
    view_ = new QWebEngineView(this);
    view_->setObjectName("wbHome");
    view_->setPage(new QWebEnginePage(profile_, view_));
    // A page that comes in later must not take the keyboard from the window the user types in.
    view_->settings()->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, false);
    layout()->addWidget(view_);
    view_->show();
    connect(view_->page(), &QWebEnginePage::linkHovered, this, [this](const QString& text) {
        if (statusLine_)
            statusLine_->setText(text);
    });
    connect(view_, &QWebEngineView::loadFinished, this, [this](bool ok) {
        if (!ok && !offline_.isEmpty() && view_->url() != offline_)
            view_->load(offline_);
    });
    if (!pending_.isEmpty()) {
        view_->load(pending_);
        pending_.clear();
    }
}

void TFormBrowseHome::NavigateHome(const QString& address) {
    const QUrl url = QUrl::fromUserInput(address);
    if (!view_)
        pending_ = url;
    else
        view_->load(url);
}
