#pragma once

#include <QLabel>
#include <QPointer>
#include <QUrl>
#include <QWidget>

class QWebEngineProfile;
class QWebEngineView;

// The "Home" view: a bare browser showing the maker's home page, always fetched afresh. When the
// page cannot be reached (no network, server gone) a page of the program's own is shown instead,
// so that a machine without a connection is not greeted with an error.
class TFormBrowseHome : public QWidget {
    Q_OBJECT
public:
    explicit TFormBrowseHome(QWidget* parent = nullptr);
    ~TFormBrowseHome() override;

    void SetStatusLine(QLabel* line) { statusLine_ = line; }
    // Shows `address`, never from a cache.
    void NavigateHome(const QString& address);
    // The local page shown when the home page cannot be loaded.
    void SetOfflinePage(const QString& path) { offline_ = QUrl::fromLocalFile(path); }
    QWebEngineView* View() const { return view_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void CreateBrowser();

    QPointer<QLabel> statusLine_;
    QWebEngineProfile* profile_ = nullptr;
    QWebEngineView* view_ = nullptr;
    QUrl pending_;
    QUrl offline_;
};
