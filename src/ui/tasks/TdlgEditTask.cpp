/*
 * Edits one task in a dialog and saves it. FormShow copies the task into the pages, the handlers
 * react to edits, and OK runs ValidateTask and then StoreTask. StoreTask writes the controls back
 * into the task, moves or renames its files and saves it. The profile's rule controls belong to a
 * hidden TProfilePanel whose sections are placed on the pages. A caption equal to kEditTask means
 * an existing task is being edited; any other caption is treated as a new task. loading_ stays set
 * while controls are filled, so change handlers do not suggest names or switch the profile box to
 * Custom.
 */
#include "ui/tasks/TdlgEditTask.h"

#include "engine/documents/TTKApp.h"
#include "engine/documents/TTKTask.h"
#include "pages/LocalNames.h"
#include "engine/run/QuickTask.h"
#include "pages/UrlUtils.h"
#include "pages/Windows1252.h"
#include "platform/MessageSink.h"
#include "platform/TrashCan.h"
#include "profiles/TTKProfile.h"
#include "ui/settings/TProfilePanel.h"
#include "ui/tasks/TaskIcons.h"
#include "ui/tasks/TdlgSchedule.h"
#include "ui/tasks/TdlgUserNamePassword.h"
#include "ui_TdlgEditTask.h"

#include <QDir>
#include <QGroupBox>
#include <QFileDialog>
#include <QFileInfo>

namespace {

// The first entry of the profile box, for a task's own rules. FormShow treats an empty profile
// name the same way.
constexpr const char* kCustom = "Custom";
// Two QFileDialog filters separated by ";;"; the first lists only .zip files.
constexpr const char* kZipFilter = "Zip file (*.zip);;All files (*)";

// Compares absolute, cleaned paths, so "/t/./News/a.tkt" and "/t/News/a.tkt" count as equal. A
// relative path is resolved against the current directory. Symlinks are not resolved, and the
// string comparison is case-sensitive.
bool SamePath(const QString& a, const QString& b) {
    return QDir::cleanPath(QFileInfo(a).absoluteFilePath()) == QDir::cleanPath(QFileInfo(b).absoluteFilePath());
}

// The folder a path lies in, for a file dialog to start there.
QString FolderOf(const QString& path) {
    // For example "/data/site.zip" gives "/data". An empty path gives an empty string, so the
    // dialog picks its own start folder.
    return path.isEmpty() ? QString() : QFileInfo(path).absolutePath();
}

} // namespace

// Signals are connected before the first FormShow, so the loading_ guards in the handlers are what
// keep that first fill from changing names or the profile box.
TdlgEditTask::TdlgEditTask(TTKApp& app, TTKTask& task, const QString& caption, const DateTimeDisplay& display,
                           QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TdlgEditTask>()), app_(app), task_(task), display_(display) {
    ui_->setupUi(this);
    setWindowTitle(caption);

    // The profile's controls are the profile panel's; its sections stand on the editor's pages.
    panel_ = new TProfilePanel(app_.store(), app_.messages(), this);
    // addWidget below moves each section into a page's layout and makes that page its parent.
    // Hiding the panel therefore leaves the sections visible.
    panel_->hide();
    ui_->slotRename->layout()->addWidget(panel_->section(TProfilePanel::Section::Rename));
    ui_->slotFileTypes->layout()->addWidget(panel_->section(TProfilePanel::Section::FileTypes));
    ui_->slotLinks->layout()->addWidget(panel_->section(TProfilePanel::Section::Links));
    ui_->slotFilters->layout()->addWidget(panel_->section(TProfilePanel::Section::Filters));
    // findChild searches recursively, so it also finds the checkbox that now sits inside a moved
    // section. Nothing happens if no child has that name.
    if (auto* rename = findChild<QCheckBox*>(QStringLiteral("cbUseStartPageTitle")))
        rename->setText(QStringLiteral("Rename zip file to start page title"));
    // The rename box sits with the zip file's controls: it is enabled with them.
    if (auto* section = qobject_cast<QGroupBox*>(panel_->section(TProfilePanel::Section::Rename))) {
        // With an empty title and a flat frame, the group box shows no frame of its own.
        section->setTitle(QString());
        section->setFlat(true);
    }
    // Keeps the category box wide enough for 14 characters.
    ui_->cmbTaskCategory->setMinimumContentsLength(14);
    // The sections were made after the dialog's buttons, which would put them behind "&Reset" in
    // the Tab order: the keyboard goes through a page's controls first.
    QWidget* lastOfPages = nullptr;
    // Walks the focus chain from the dialog round to itself and keeps the last widget of this
    // window that takes Tab focus and is not one of the three buttons. The chain is then relinked
    // as that widget, OK, Cancel, Reset.
    for (QWidget* w = nextInFocusChain(); w != this; w = w->nextInFocusChain())
        if (w->window() == this && (w->focusPolicy() & Qt::TabFocus) && w != ui_->btnOK && w != ui_->btnCancel &&
            w != ui_->btnReset)
            lastOfPages = w;
    // With no such widget, the order stays as the widgets were created.
    if (lastOfPages) {
        setTabOrder(lastOfPages, ui_->btnOK);
        setTabOrder(ui_->btnOK, ui_->btnCancel);
        setTabOrder(ui_->btnCancel, ui_->btnReset);
    }

    // Made once, so the name and password persist between openings of the account dialog.
    account_ = new TdlgUserNamePassword(this);
    // The three default askers use Qt's own file dialogs rather than native ones; setPathAskers
    // replaces them.
    askFolder_ = [](QWidget* parent, const QString& title, const QString& start) {
        return QFileDialog::getExistingDirectory(parent, title, start, QFileDialog::DontUseNativeDialog);
    };
    askNewZip_ = [](QWidget* parent, const QString& title, const QString& start) {
        // Save mode with a default suffix, so typing "site" yields "site.zip". Cancel or an empty
        // selection yields an empty string.
        QFileDialog dialog(parent, title, start, QString::fromLatin1(kZipFilter));
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("zip"));
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    };
    askOpenZip_ = [](QWidget* parent, const QString& title, const QString& start) {
        return QFileDialog::getOpenFileName(parent, title, start, QString::fromLatin1(kZipFilter), nullptr,
                                            QFileDialog::DontUseNativeDialog);
    };

    // FormCreate
    ui_->edIntranetFolder->setText(app_.GetIntranetFolder());
    // Custom must stay at index 0; SetCustomProfile and FormShow select it by that index.
    ui_->cmbProfile->addItem(QString::fromLatin1(kCustom));
    ui_->cmbProfile->addItems(TTKProfile::ListNamed(app_.ProfilesFolder));

    // The list's row picks the page. The icons are built once; every item gets one, and only the
    // current row gets the marker. A row of -1 clears the marker but leaves the page as it is.
    connect(ui_->ListView1, &QListWidget::currentRowChanged, this, [this](int row) {
        // Every entry keeps room for the marker, so that the captions stay in line.
        static const QIcon marker = TaskIcons::PageMarker(), none = TaskIcons::StateIcon(-1);
        for (int i = 0; i < ui_->ListView1->count(); ++i)
            ui_->ListView1->item(i)->setIcon(i == row ? marker : none);
        if (row >= 0)
            ui_->PageControl1->setCurrentIndex(row);
    });
    connect(ui_->cmbURL, &QComboBox::editTextChanged, this, &TdlgEditTask::cmbURLChange);
    // A category change also recomputes the names, because the task name is made unique within the
    // category's folder.
    connect(ui_->cmbTaskCategory, &QComboBox::editTextChanged, this, &TdlgEditTask::cmbURLChange);
    // activated fires only on the user's choice, not on setCurrentIndex. FormShow and
    // SetCustomProfile can therefore select an entry without loading a profile.
    connect(ui_->cmbProfile, &QComboBox::activated, this, &TdlgEditTask::cmbProfileChange);
    connect(panel_, &TProfilePanel::rulesChanged, this, &TdlgEditTask::SetCustomProfile);
    connect(ui_->cbAggressiveParser, &QCheckBox::toggled, this, [this](bool on) {
        ui_->rbParseScripts->setEnabled(on);
        ui_->rbParseWholePage->setEnabled(on);
        SetCustomProfile();
    });
    connect(ui_->rbParseWholePage, &QRadioButton::toggled, this, &TdlgEditTask::SetCustomProfile);
    connect(ui_->cbUserNamePassword, &QCheckBox::clicked, this, &TdlgEditTask::cbUserNamePasswordClick);
    connect(ui_->btnUserNamePassword, &QPushButton::clicked, this, &TdlgEditTask::btnUserNamePasswordClick);
    connect(ui_->rbIntranet, &QRadioButton::toggled, this, &TdlgEditTask::rbIntranetClick);
    connect(ui_->btnNewIntranet, &QPushButton::clicked, this, &TdlgEditTask::btnNewIntranetClick);
    connect(ui_->btnNewZip, &QPushButton::clicked, this, &TdlgEditTask::btnNewZipClick);
    connect(ui_->btnOpenZip, &QPushButton::clicked, this, &TdlgEditTask::btnOpenZipClick);
    connect(ui_->btnSchedule, &QPushButton::clicked, this, &TdlgEditTask::btnScheduleClick);
    connect(ui_->edSchedule, &QLineEdit::textChanged, this, &TdlgEditTask::edScheduleChange);
    // edScheduleChange reacts only to non-empty text, so clearing the text here does not switch
    // back to At.
    connect(ui_->rbScheduleNow, &QRadioButton::clicked, this, [this] { ui_->edSchedule->clear(); });
    connect(ui_->btnOK, &QPushButton::clicked, this, &TdlgEditTask::btnOKClick);
    connect(ui_->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Reset refills every control from the unchanged task, dropping the edits.
    connect(ui_->btnReset, &QPushButton::clicked, this, &TdlgEditTask::FormShow);

    FormShow();
    // Row 0 puts the marker on the first entry and shows the first page.
    ui_->ListView1->setCurrentRow(0);
}

TdlgEditTask::~TdlgEditTask() = default;

// The copy kept here runs the account and schedule dialogs. The moved one runs the panel's
// dialogs, so both go through the same runner.
void TdlgEditTask::setDialogRunner(DialogRunner runner) {
    runDialog_ = runner;
    panel_->setDialogRunner(std::move(runner));
}

void TdlgEditTask::setPathAskers(PathAsker folder, PathAsker newZip, PathAsker openZip) {
    askFolder_ = std::move(folder);
    askNewZip_ = std::move(newZip);
    askOpenZip_ = std::move(openZip);
}

// clear() would wipe the typed address, so it is saved and put back. The blocker keeps
// editTextChanged from reaching cmbURLChange, which would recompute the names.
void TdlgEditTask::setRecentURLs(const QStringList& urls) {
    const QString text = ui_->cmbURL->currentText();
    const QSignalBlocker block(ui_->cmbURL);
    ui_->cmbURL->clear();
    ui_->cmbURL->addItems(urls);
    ui_->cmbURL->setEditText(text);
}

QString TdlgEditTask::CategoryText() const {
    const QString text = ui_->cmbTaskCategory->currentText();
    // An empty category box stands for the "General" category.
    return text.isEmpty() ? QStringLiteral("General") : text;
}

QString TdlgEditTask::CategoryFolder(const QString& category) const {
    // The category is appended straight to TasksFolder, for example "/tasks/" and "News" give
    // "/tasks/News/".
    return app_.TasksFolder + category + "/";
}

// ---- filling the controls -------------------------------------------------------------------

void TdlgEditTask::FormShow() {
    // Set for the whole fill; the handlers that return early on loading_ ignore the signals these
    // setters send.
    loading_ = true;
    ui_->cmbTaskCategory->clear();
    // Categories are the tasks folder's subfolders, sorted by name ignoring case. The edit text is
    // then set to LastCategory, which need not be one of them.
    ui_->cmbTaskCategory->addItems(
        QDir(app_.TasksFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase));
    ui_->cmbTaskCategory->setEditText(app_.LastCategory);
    ui_->edTaskName->setText(task_.TaskName);
    // The stored bytes are shown decoded as Windows-1252.
    ui_->cmbURL->setEditText(FromWindows1252(task_.URL));

    // An account counts only when both name and password are non-empty. Otherwise the account
    // dialog is emptied.
    const bool account = !task_.UserName.isEmpty() && !task_.Password.isEmpty();
    account_->SetAccount(account ? QString::fromUtf8(task_.UserName) : QString(),
                         account ? QString::fromUtf8(task_.Password) : QString());
    ui_->cbUserNamePassword->setChecked(account);

    // Destination holds the folder or the zip path, depending on the mode. The other field keeps
    // what it showed before.
    if (task_.IntranetMode) {
        ui_->edIntranetFolder->setText(task_.Destination);
        ui_->rbIntranet->setChecked(true);
    } else {
        ui_->edFileName->setText(task_.Destination);
        ui_->rbZip->setChecked(true);
    }
    // Called directly, because toggled is not sent when the button was already checked.
    rbIntranetClick();

    const int profile = ui_->cmbProfile->findText(QString::fromUtf8(task_.Profile.ProfileName));
    // A profile name missing from the box selects Custom.
    ui_->cmbProfile->setCurrentIndex(profile < 0 ? 0 : profile);

    // A new task's profile of its own was never read from a file: only its rename box and file
    // types count, the rest shows the pages' defaults.
    const bool custom = task_.Profile.ProfileName.isEmpty() || task_.Profile.ProfileName == kCustom;
    // Taken when the profile is Custom or unnamed, the caption is not kEditTask and no task file
    // exists yet. "Create New Task" with an empty profile name is one such case.
    if (custom && windowTitle() != QLatin1String(kEditTask) && !QFileInfo::exists(task_.FilePath)) {
        TTKProfile shown;
        shown.Depth = -1;
        shown.UseStartPageTitle = task_.Profile.UseStartPageTitle;
        shown.FileTypes = task_.Profile.FileTypes;
        FillProfilePages(shown);
    } else {
        FillProfilePages(task_.Profile);
    }

    ui_->rbScheduleLater->setChecked(true);
    ui_->edSchedule->clear();
    ui_->rbScheduleLater->setChecked(true);
    // Also clears an earlier answer to the replace question, so Reset requires OK to ask it again.
    scheduleMoment_ = 0;
    replacedExisting_ = false;
    loading_ = false;
}

void TdlgEditTask::FillProfilePages(const TTKProfile& profile) {
    // Restores the earlier value rather than clearing it, so a call inside FormShow keeps loading_
    // set until FormShow ends.
    const bool wasLoading = loading_;
    loading_ = true;
    panel_->ShowProfile(profile);
    // 0 is off, 2 is whole page, and any other positive value is scripts, which matches
    // CollectProfilePages.
    ui_->cbAggressiveParser->setChecked(profile.AggressiveParser > 0);
    (profile.AggressiveParser == 2 ? ui_->rbParseWholePage : ui_->rbParseScripts)->setChecked(true);
    ui_->rbParseScripts->setEnabled(profile.AggressiveParser > 0);
    ui_->rbParseWholePage->setEnabled(profile.AggressiveParser > 0);
    (profile.ConvertFollowedLinks ? ui_->rbConvertFollowedAll : ui_->rbConvertFollowedNone)->setChecked(true);
    QRadioButton* unfollowed[] = {ui_->rbConvertUnfollowedNone, ui_->rbConvertUnfollowedSite,
                                  ui_->rbConvertUnfollowedAll};
    // Out-of-range values are clamped: 5 selects All, -1 selects None.
    unfollowed[qBound(0, int(profile.ConvertUnfollowedLinks), 2)]->setChecked(true);
    loading_ = wasLoading;
}

void TdlgEditTask::CollectProfilePages(TTKProfile& profile) const {
    panel_->CollectProfile(profile);
    // An unchecked box gives 0 whichever radio is on; checked with whole page gives 2.
    profile.AggressiveParser =
        !ui_->cbAggressiveParser->isChecked() ? 0 : ui_->rbParseWholePage->isChecked() ? 2 : 1;
    profile.ConvertFollowedLinks = ui_->rbConvertFollowedAll->isChecked() ? 1 : 0;
    profile.ConvertUnfollowedLinks = ui_->rbConvertUnfollowedAll->isChecked()    ? 2
                                     : ui_->rbConvertUnfollowedSite->isChecked() ? 1
                                                                                 : 0;
}

// ---- the user's changes ---------------------------------------------------------------------

void TdlgEditTask::cmbURLChange() {
    // Name suggestions apply only to new tasks; an edited task keeps its names.
    if (loading_ || windowTitle() == QLatin1String(kEditTask))
        return;
    // The name derived from the address gives both the zip file in the downloads folder and the
    // task name. For example "news" gives ".../news.zip" and, via the unique ".tkt" path, a task
    // name without its suffix.
    const QString name = QString::fromUtf8(TaskNameFromURL(ui_->cmbURL->currentText().toUtf8()));
    ui_->edFileName->setText(UniqueFileName(app_.GetDownloadsFolder() + name + ".zip"));
    // Unique in the category the box names: the name must not be another task's file there.
    ui_->edTaskName->setText(
        QFileInfo(UniqueFileName(CategoryFolder(CategoryText()) + name + ".tkt")).completeBaseName());
}

void TdlgEditTask::cmbProfileChange() {
    TTKProfile profile;
    profile.FilePath = TTKProfile::NamedPath(app_.ProfilesFolder, ui_->cmbProfile->currentText());
    profile.Load(); // a name without a file gives the defaults
    // FillProfilePages sets loading_, so filling the pages does not flip the box back to Custom.
    FillProfilePages(profile);
}

void TdlgEditTask::SetCustomProfile() {
    // The panel emits rulesChanged while it shows a profile as well, so its own loading state is
    // checked too.
    if (loading_ || panel_->isLoading())
        return;
    ui_->cmbProfile->setCurrentIndex(0);
}

bool TdlgEditTask::AskAccount() {
    // A snapshot taken before the dialog runs, because Cancel must restore the values the dialog's
    // fields may have changed.
    const QString user = account_->UserName(), password = account_->Password();
    if (runDialog_(*account_) == QDialog::Accepted)
        return true;
    account_->SetAccount(user, password);
    return false;
}

void TdlgEditTask::cbUserNamePasswordClick() {
    // Checking the box with no stored account opens the dialog, and Cancel unchecks it again. With
    // an account already stored, checking needs no dialog.
    if (ui_->cbUserNamePassword->isChecked() && account_->UserName().isEmpty() && account_->Password().isEmpty() &&
        !AskAccount())
        ui_->cbUserNamePassword->setChecked(false);
}

void TdlgEditTask::btnUserNamePasswordClick() {
    // Cancel leaves the box as it was; only acceptance checks it.
    if (AskAccount())
        ui_->cbUserNamePassword->setChecked(true);
}

void TdlgEditTask::rbIntranetClick() {
    // The zip file's controls, including the rename section, are enabled only in zip mode; the
    // intranet controls are the reverse.
    const bool intranet = ui_->rbIntranet->isChecked();
    ui_->edIntranetFolder->setEnabled(intranet);
    ui_->btnNewIntranet->setEnabled(intranet);
    for (QWidget* w : std::initializer_list<QWidget*>{ui_->edFileName, ui_->btnNewZip, ui_->btnOpenZip,
                                                      panel_->section(TProfilePanel::Section::Rename)})
        w->setEnabled(!intranet);
}

void TdlgEditTask::btnNewIntranetClick() {
    const QString folder = askFolder_(this, QStringLiteral("Browse for Folder"), ui_->edIntranetFolder->text());
    // An empty answer means Cancel and keeps the current folder.
    if (!folder.isEmpty())
        ui_->edIntranetFolder->setText(folder);
}

void TdlgEditTask::btnNewZipClick() {
    // Starts in the folder of the current zip path.
    const QString file = askNewZip_(this, QStringLiteral("New Zip File"), FolderOf(ui_->edFileName->text()));
    if (file.isEmpty())
        return;
    // The user agreed to replace it: the new archive starts empty.
    if (QFileInfo::exists(file))
        QFile::remove(file);
    ui_->edFileName->setText(file);
}

void TdlgEditTask::btnOpenZipClick() {
    const QString file = askOpenZip_(this, QStringLiteral("Open Zip File"), FolderOf(ui_->edFileName->text()));
    if (!file.isEmpty())
        ui_->edFileName->setText(file);
}

void TdlgEditTask::btnScheduleClick() {
    // Made anew each time, so it starts from its model's own initial state. It runs through
    // runDialog_ so it can be answered without a modal loop.
    TdlgSchedule dialog(app_.clock(), display_, app_.messages(), this);
    if (runDialog_(dialog) != QDialog::Accepted)
        return;
    // Only the moment of At is taken over; the recurring kinds belong to the task list's Schedule.
    scheduleMoment_ = ToTDateTime(QDateTime(dialog.model().atDate(), dialog.model().atTime()));
    // "HH:mm:ss" becomes "HH:mm"; a pattern without ":ss" stays as it is.
    QString shortTime = display_.timePattern();
    shortTime.remove(QStringLiteral(":ss"));
    const QDateTime moment = FromTDateTime(scheduleMoment_);
    ui_->edSchedule->setText(moment.date().toString(display_.datePattern()) + " " + moment.time().toString(shortTime));
}

void TdlgEditTask::edScheduleChange() {
    // Any non-empty text selects At, whether it came from the schedule dialog or was typed.
    if (!ui_->edSchedule->text().isEmpty())
        ui_->rbScheduleAt->setChecked(true);
}

// ---- OK -------------------------------------------------------------------------------------

bool TdlgEditTask::ValidateTask() {
    // The checks run in order: address, name, replace question, destination.
    MessageSink& messages = app_.messages();
    const QString typed = ui_->cmbURL->currentText().trimmed();
    // The stored bytes stay as they were when the address was not touched.
    QByteArray url = typed == FromWindows1252(task_.URL) ? task_.URL : typed.toUtf8();
    // NormalizeHttpURL rewrites url in place. On failure, a secure address gets the secure-sites
    // text.
    if (!NormalizeHttpURL(url, app_.AllowSecureSites)) {
        messages.error(IsSecureURL(url) ? SecureSitesOffText()
                                        : QStringLiteral("A valid Internet address (URL) is required"));
        return false;
    }
    // The normalized address is written back, so StoreTask stores that form.
    ui_->cmbURL->setEditText(FromWindows1252(url));

    const QString name = ui_->edTaskName->text();
    if (name.isEmpty()) {
        messages.error(QStringLiteral("A name for this Tarvik task is required."));
        return false;
    }

    // A task file of this name in the chosen category that is not this task's own would be
    // overwritten: asked for every caption, not only "Add a Task".
    replacedExisting_ = false;
    // For example category "News" and name "Daily" give ".../News/Daily.tkt".
    const QString target = CategoryFolder(CategoryText()) + name + ".tkt";
    // Only an edited task may find its own file at the target; for the other captions an existing
    // file always triggers the question.
    const bool own = windowTitle() == QLatin1String(kEditTask) && SamePath(target, task_.FilePath);
    if (!own && QFileInfo::exists(target)) {
        if (messages.show(MessageKind::Error,
                          QStringLiteral("A Task with this name already exists. Do you want to replace it?"),
                          {MessageButton::Yes, MessageButton::No}) != MessageButton::Yes)
            return false;
        // Set only after Yes. StoreTask reads it to trash the other task's queue, and the caller
        // reads it through ReplacedExisting.
        replacedExisting_ = true;
    }

    if (ui_->rbZip->isChecked()) {
        const QString path = ui_->edFileName->text();
        const QFileInfo file(path);
        // Rejects a relative path, a trailing slash, or an empty base name such as "/data/.zip".
        if (!QDir::isAbsolutePath(path) || path.endsWith('/') || file.completeBaseName().isEmpty()) {
            messages.warning(
                QStringLiteral("A valid Zip filename is required.\nHint:  Tarvik requires the full path and filename."));
            return false;
        }
        // "/data/site" becomes "/data/site.zip", while "/data/site.old" is kept as it is.
        if (file.suffix().isEmpty())
            ui_->edFileName->setText(path + ".zip");
    } else if (ui_->rbIntranet->isChecked()) {
        // Only the path's form is checked; the folder need not exist.
        if (!QDir::isAbsolutePath(ui_->edIntranetFolder->text())) {
            messages.warning(QStringLiteral(
                "A valid Intranet Folder is required.\nHint:  Tarvik requires the full path to the Intranet Folder."));
            return false;
        }
    }
    return true;
}

void TdlgEditTask::StoreTask() {
    const bool editing = windowTitle() == QLatin1String(kEditTask);
    const QString oldPath = task_.FilePath;
    // The queue lies beside the old task file, named after the old task name with ".dwn".
    const QString oldQueue = QFileInfo(oldPath).absolutePath() + "/" + task_.TaskName + ".dwn";
    const QString category = CategoryText();
    const QString folder = CategoryFolder(category);
    const QString name = ui_->edTaskName->text();
    const QString newPath = folder + name + ".tkt";
    const QString newQueue = folder + name + ".dwn";
    // Creates the category folder and any missing parents; an existing folder is fine.
    QDir().mkpath(folder);

    // A new task has no files of its own in the tasks folder; an edited one leaves its old place.
    const QString oldCategory = editing ? QFileInfo(oldPath).dir().dirName() : app_.LastCategory;
    movedCategory_ = category != oldCategory;
    // The queue of a task being replaced would otherwise become this task's queue.
    if (replacedExisting_ && !(editing && SamePath(newQueue, oldQueue)) && QFileInfo::exists(newQueue))
        TrashCan::MoveToTrash(newQueue);
    // On a rename or a category move, the old task file is deleted and the queue is moved. Any
    // file at the new queue path is removed first, because QFile::rename does not overwrite.
    if (editing && !SamePath(oldPath, newPath)) {
        if (QFileInfo::exists(oldPath))
            QFile::remove(oldPath);
        if (QFileInfo::exists(oldQueue)) {
            QFile::remove(newQueue);
            QFile::rename(oldQueue, newQueue);
        }
    }

    task_.TaskName = name;
    task_.FilePath = newPath;
    task_.Category = category;
    // The same rule as in ValidateTask: unchanged text keeps the stored bytes.
    task_.URL = ui_->cmbURL->currentText() == FromWindows1252(task_.URL) ? task_.URL
                                                                          : ui_->cmbURL->currentText().toUtf8();
    if (ui_->cbUserNamePassword->isChecked()) {
        task_.UserName = account_->UserName().toUtf8();
        task_.Password = account_->Password().toUtf8();
    } else {
        task_.UserName.clear();
        task_.Password.clear();
    }
    if (ui_->rbZip->isChecked()) {
        task_.Destination = ui_->edFileName->text();
        task_.IntranetMode = false;
    } else if (ui_->rbIntranet->isChecked()) {
        // A trailing slash is added, and the field shows it as well.
        QString intranet = ui_->edIntranetFolder->text();
        if (!intranet.endsWith('/'))
            intranet += '/';
        ui_->edIntranetFolder->setText(intranet);
        task_.Destination = intranet;
        task_.IntranetMode = true;
    }
    // Now stores "Now"; At with text stores the text and the moment; anything else, including At
    // with empty text, is unscheduled. NextRun is written only for At.
    if (ui_->rbScheduleNow->isChecked()) {
        task_.Status = tsScheduled;
        task_.Schedule = "Now";
    } else if (ui_->rbScheduleAt->isChecked() && !ui_->edSchedule->text().isEmpty()) {
        task_.Status = tsScheduled;
        task_.Schedule = ui_->edSchedule->text().toUtf8();
        task_.NextRun = scheduleMoment_;
    } else {
        task_.Status = tsUnscheduled;
        task_.Schedule.clear();
    }
    // The profile name is stored first and the rules from the pages after it, so a named profile's
    // rules are saved with the task too.
    task_.Profile.ProfileName = ui_->cmbProfile->currentText().toUtf8();
    CollectProfilePages(task_.Profile);
    task_.Save();
}

void TdlgEditTask::btnOKClick() {
    // StoreTask only runs once every check has passed. A failed check leaves the dialog open with
    // the task untouched.
    if (!ValidateTask())
        return;
    StoreTask();
    accept();
}
