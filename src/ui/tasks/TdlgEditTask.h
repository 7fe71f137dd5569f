#pragma once

#include "platform/DateTimeText.h"
#include "schedule/DateTimeDisplay.h"
#include "ui/settings/DialogRunner.h"

#include <QDialog>
#include <QStringList>
#include <functional>
#include <memory>

namespace Ui {
class TdlgEditTask;
}
class TProfilePanel;
class TTKApp;
class TTKProfile;
class TTKTask;
class TdlgUserNamePassword;

// The task editor: the name, category and start address of one task, its account, where the
// copy goes, its download rules (a named profile or its own) and when it starts. The caption
// tells the caller: "Edit Task" (a listed task), "Create New Task" (a new task) and "Add a Task"
// (a task read from a file). OK validates, writes the controls into the task and saves it;
// Cancel leaves the task as it was.
class TdlgEditTask : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* kEditTask = "Edit Task";
    static constexpr const char* kCreateNewTask = "Create New Task";
    static constexpr const char* kAddATask = "Add a Task";

    // A file or folder dialog's answer: the chosen path, empty on Cancel. Tests answer them.
    using PathAsker = std::function<QString(QWidget* parent, const QString& title, const QString& start)>;

    TdlgEditTask(TTKApp& app, TTKTask& task, const QString& caption, const DateTimeDisplay& display,
                 QWidget* parent = nullptr);
    ~TdlgEditTask() override;

    void setDialogRunner(DialogRunner runner);
    // The folder, new-zip and open-zip dialogs.
    void setPathAskers(PathAsker folder, PathAsker newZip, PathAsker openZip);
    // The addresses the start address box offers (the main window's recent addresses).
    void setRecentURLs(const QStringList& urls);

    bool ReplacedExisting() const { return replacedExisting_; }
    bool MovedCategory() const { return movedCategory_; }
    TProfilePanel& profilePanel() const { return *panel_; }

    // Fills the controls from the task (also "&Reset").
    void FormShow();
    // The checks of OK, in order; the first failure shows its message and returns false.
    bool ValidateTask();
    // Writes the controls into the task and saves it.
    void StoreTask();

private:
    void FillProfilePages(const TTKProfile& profile);
    void CollectProfilePages(TTKProfile& profile) const;
    void cmbURLChange();
    void cmbProfileChange();
    void SetCustomProfile();
    void cbUserNamePasswordClick();
    void btnUserNamePasswordClick();
    bool AskAccount();
    void rbIntranetClick();
    void btnNewIntranetClick();
    void btnNewZipClick();
    void btnOpenZipClick();
    void btnScheduleClick();
    void edScheduleChange();
    void btnOKClick();
    QString CategoryText() const;
    QString CategoryFolder(const QString& category) const;

    std::unique_ptr<Ui::TdlgEditTask> ui_;
    TTKApp& app_;
    TTKTask& task_;
    DateTimeDisplay display_;
    TProfilePanel* panel_;
    TdlgUserNamePassword* account_;
    DialogRunner runDialog_ = ModalDialogRunner();
    PathAsker askFolder_, askNewZip_, askOpenZip_;
    bool replacedExisting_ = false;
    bool movedCategory_ = false;
    bool loading_ = false;
    TDateTime scheduleMoment_ = 0;
};
