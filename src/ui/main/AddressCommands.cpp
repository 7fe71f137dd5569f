/*
 * Turns the toolbar's address, profile and mode buttons into a new task through QuickTarvik, which
 * every task command here ends in. QuickTarvik builds a QuickTaskRequest and has CreateQuickTask
 * make the task. It then either schedules the task at once (a named profile) or hands it to the
 * editNewTask hook, and adds it to the task list. Once a task is made, the address goes into the
 * recent list and the Tasks view is shown, whether the task was added or not.
 */
#include "ui/main/AddressCommands.h"

#include "engine/documents/TTKApp.h"
#include "engine/documents/TTKTask.h"
#include "engine/run/QuickTask.h"
#include "pages/UrlUtils.h"
#include "platform/MessageSink.h"
#include "profiles/TTKProfile.h"
#include "schedule/TaskList.h"
#include "ui/main/MainToolBar.h"
#include "ui/main/TFormTarvik.h"
#include "ui/main/TMRUFileList.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QToolButton>

QStringList AddressCommands::ProfileChoices() const {
    QStringList names = TTKProfile::ListNamed(window_.App().ProfilesFolder);
    names.prepend(QStringLiteral("Custom"));
    return names;
}

void AddressCommands::FillProfiles() {
    QComboBox* box = window_.ToolBar().cmbProfile;
    const QString chosen = box->currentText();
    box->clear();
    box->addItems(ProfileChoices());
    // The earlier choice is kept when it is still in the refreshed list; otherwise "Whole Site",
    // otherwise the first entry, which ProfileChoices makes "Custom".
    const int index = box->findText(chosen);
    // A first start offers the whole site rather than the editor.
    int fallback = box->findText(QStringLiteral("Whole Site"));
    box->setCurrentIndex(index >= 0 ? index : (fallback >= 0 ? fallback : 0));
}

void AddressCommands::FillAddressHistory() {
    QComboBox* box = window_.ToolBar().cmbURL;
    const QString typed = box->currentText();
    box->clear();
    box->addItems(window_.RecentURLs().Items());
    // clear() wipes the edit text, so what was typed is put back.
    box->setEditText(typed);
}

bool AddressCommands::QuickTarvik(const QString& address, const QString& profile, bool mapOnly,
                                  bool intranet) {
    TTKApp& app = window_.App();
    TaskList& tasks = window_.Tasks();
    MainWindowHooks& hooks = window_.Hooks();
    QuickTaskRequest request;
    request.URL = address.trimmed().toUtf8();
    request.ProfileName = profile;
    request.MapOnly = mapOnly;
    request.Intranet = intranet;
    // The last category used applies when the list shows active tasks or has no category chosen;
    // "General" applies when that is empty too.
    request.Category =
        tasks.ShowingActiveTasks() || tasks.Category().isEmpty() ? app.LastCategory : tasks.Category();
    if (request.Category.isEmpty())
        request.Category = QStringLiteral("General");
    // A target archive is set only when the hook exists and the add-to-selected-zip button is
    // checked.
    if (hooks.selectedArchive && window_.ToolBar().btnAddToSelectedZip->isChecked())
        request.TargetArchive = hooks.selectedArchive();
    QuickTaskResult made = CreateQuickTask(app, request);
    if (!made.Task) {
        app.messages().error(made.Error);
        return false;
    }
    // The folder of the task's file is made before the task is added.
    QDir().mkpath(QFileInfo(made.Task->FilePath).path());
    // An empty profile or "Custom" means the user edits the task first; any other name runs it
    // now.
    const bool named = !profile.isEmpty() && profile != QLatin1String("Custom");
    bool added = false;
    if (named) {
        made.Task->Schedule = "Now";
        made.Task->Status = tsScheduled;
        // The list takes ownership through the raw pointer; when AddTask refuses it, the task is
        // deleted here.
        TTKTask* task = made.Task.release();
        added = tasks.AddTask(task);
        if (!added)
            delete task;
        else
            tasks.TickSoon();
    } else if (hooks.editNewTask && hooks.editNewTask(*made.Task)) {
        TTKTask* task = made.Task.release();
        added = tasks.AddTask(task);
        if (!added)
            delete task;
    }
    // This point is reached only after a task was made, so a made but unadded task still records
    // its address.
    TMRUFileList& recent = window_.RecentURLs();
    recent.Add(address.trimmed());
    recent.Save();
    recent.Load();
    FillAddressHistory();
    window_.ShowView(TFormTarvik::View::Tasks);
    return added;
}

bool AddressCommands::Intranet() const {
    return window_.ToolBar().btnIntranetMode->isChecked();
}

void AddressCommands::Go() {
    const MainToolBar& bar = window_.ToolBar();
    QuickTarvik(bar.cmbURL->currentText(), bar.cmbProfile->currentText(), false, Intranet());
}

void AddressCommands::AddressEntered() {
    // Blank text does nothing here, whereas Go passes even blank text to QuickTarvik.
    if (window_.ToolBar().cmbURL->currentText().trimmed().isEmpty())
        return;
    Go();
}

void AddressCommands::NewDownloadTask() {
    QuickTarvik(window_.ToolBar().cmbURL->currentText(), QString(), false, Intranet());
}

void AddressCommands::Map() {
    const MainToolBar& bar = window_.ToolBar();
    QuickTarvik(bar.cmbURL->currentText(), bar.cmbProfile->currentText(), true, Intranet());
}

void AddressCommands::NewIntranetWebsite() {
    QuickTarvik(window_.ToolBar().cmbURL->currentText(), QString(), false, true);
}

void AddressCommands::PasteURL() {
    const QString text = QApplication::clipboard()->text().trimmed();
    if (text.isEmpty())
        return;
    QByteArray url = text.toUtf8();
    // Clipboard text that NormalizeHttpURL rejects is ignored; accepted text is rewritten in place
    // and shown in the box before the task is made.
    if (!NormalizeHttpURL(url, window_.App().AllowSecureSites))
        return;
    window_.ToolBar().cmbURL->setEditText(QString::fromUtf8(url));
    QuickTarvik(QString::fromUtf8(url), QString(), false, Intranet());
}

void AddressCommands::SetSaveMode(int mode) {
    const MainToolBar& bar = window_.ToolBar();
    TTKApp& app = window_.App();
    bar.btnTarvikMode->setChecked(mode == 0);
    bar.btnIntranetMode->setChecked(mode != 0);
    // Any mode other than 0 counts as intranet: 2 checks the intranet button and sets save mode 1.
    app.SetSaveMode(mode == 0 ? 0 : 1);
    bar.btnTarvikMode->setToolTip(QStringLiteral("New tasks are saved in zip files in ") +
                                  app.GetDownloadsFolder());
    bar.btnIntranetMode->setToolTip(QStringLiteral("New tasks are saved as a Personal Intranet in ") +
                                    app.GetIntranetFolder());
}
