#pragma once

#include <QLabel>
#include <QPointer>
#include <QUrl>
#include <QWidget>

class BrowserPage;
class OfflineGuard;
class QComboBox;

class QToolButton;
class QWebEngineProfile;
class QWebEngineView;
class TTKApp;

// The "Browse" view: the built-in browser with Back, Forward, Stop, Refresh and Home, and an
// address box whose list holds the addresses completed, newest first. The browser itself is made
// when the view is first shown. Pages are never written to a cache, and a page shown from the
// copy on disk reaches nothing on the network.
class TFormBrowser : public QWidget {
    Q_OBJECT
public:
    explicit TFormBrowser(TTKApp& app, QWidget* parent = nullptr);
    ~TFormBrowser() override;

    // Where progress texts go (the status strip's line); may be none.
    void SetStatusLine(QLabel* line) { statusLine_ = line; }
    // Shows `address`: an address, or the path of a local file.
    void NavigateTo(const QString& address);
    // The panel colour of the settings.
    void ApplyColours();

    // The browser's events, as the view reacts to them.
    void BeforeNavigate(const QUrl& url);
    void NavigateComplete(const QUrl& url);
    void StatusTextChange(const QString& text);
    void DownloadBegin();
    void DownloadComplete();
    // Command 1 is forward, 2 back; others are ignored.
    void CommandStateChange(int command, bool enabled);
    void FrameBeforeNavigate(const QUrl& url);
    void FrameNavigateComplete(const QUrl& url);

    // The addresses of the list, newest first.
    QStringList History() const;
    QWebEngineView* View() const { return view_; }
    OfflineGuard& Guard() const { return *guard_; }

signals:
    // Every text shown in the status line, in order.
    void statusShown(const QString& text);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void CreateBrowser();
    void ShowStatus(const QString& text);
    static QUrl AddressUrl(const QString& address);

    TTKApp& app_;
    QPointer<QLabel> statusLine_;
    QWidget* panel_ = nullptr;
    QToolButton* btnBack_ = nullptr;
    QToolButton* btnForward_ = nullptr;
    QToolButton* btnStop_ = nullptr;
    QToolButton* btnRefresh_ = nullptr;
    QToolButton* btnHome_ = nullptr;
    QComboBox* cmbURL_ = nullptr;
    QWebEngineProfile* profile_ = nullptr;
    OfflineGuard* guard_ = nullptr;
    BrowserPage* page_ = nullptr;
    QWebEngineView* view_ = nullptr;
    QUrl pending_;
};
