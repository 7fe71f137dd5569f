#pragma once

#include <QLabel>
#include <QPointer>
#include <QUrl>
#include <QWidget>


class QWebEngineProfile;
class QWebEngineView;

// The "Home" view: a bare browser showing the maker's home page, always fetched afresh.
class TFormBrowseHome : public QWidget {
    Q_OBJECT
public:
    explicit TFormBrowseHome(QWidget* parent = nullptr);
    ~TFormBrowseHome() override;

    void SetStatusLine(QLabel* line) { statusLine_ = line; }
    // Shows `address`, never from a cache.
    void NavigateHome(const QString& address);
    QWebEngineView* View() const { return view_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void CreateBrowser();

    QPointer<QLabel> statusLine_;
    QWebEngineProfile* profile_ = nullptr;
    QWebEngineView* view_ = nullptr;
    QUrl pending_;
};
