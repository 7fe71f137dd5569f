#pragma once

#include "ui/settings/DialogRunner.h"

#include <QDialog>
#include <functional>
#include <memory>

class QLineEdit;
class TTKApp;

namespace Ui {
class TdlgOptions;
}

// The options dialog: general preferences, the working folders, the proxy server and the
// User-Agent. Nothing is stored before OK, except that the two "Clear" buttons empty their recent
// list at once.
//
// The main window opens it, connects the clear signals to its recent lists and, after OK, applies
// the new address history maximum and folder hints (`saved`).
class TdlgOptions : public QDialog {
    Q_OBJECT
public:
    using ProxyDetector = std::function<QString()>;

    explicit TdlgOptions(TTKApp& app, QWidget* parent = nullptr);
    ~TdlgOptions() override;

    // Where the system's proxy server is looked up (the desktop's by default).
    void setProxyDetector(ProxyDetector detector) { detectProxy_ = std::move(detector); }
    // How the folder dialogs are shown.
    void setDialogRunner(DialogRunner runner) { runDialog_ = std::move(runner); }

    // The first activation: offers the system's proxy server when none is used yet.
    void FormActivate();
    // Stores every control (what OK does before closing).
    void Save();

    void accept() override;

    static const char* const kRecentURLsKey;
    static const char* const kRecentFilesKey;

signals:
    // The recent-address list was emptied (and its stored copy erased).
    void urlHistoryCleared();
    // The recent-file list was emptied (and its stored copy erased).
    void fileHistoryCleared();
    // OK stored the settings.
    void saved();

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void FillControls();
    void BrowseForFolder(QLineEdit* box);
    void ClearHistory(const QString& question, const char* key, void (TdlgOptions::*cleared)());

    TTKApp& app_;
    std::unique_ptr<Ui::TdlgOptions> ui;
    ProxyDetector detectProxy_;
    DialogRunner runDialog_ = ModalDialogRunner();
    bool loading_ = false;
    bool activated_ = false;
};
