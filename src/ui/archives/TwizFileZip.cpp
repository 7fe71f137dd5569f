/*
 * Runs the File Zip Wizard over a stacked page widget. Next checks the file name on the first page
 * and calls Finish on the last page; Finish copies the compression, path and recurse choices into
 * the zip component, stores them with the action, and accepts. The file list lives in files_,
 * which AddFiles keeps cleaned, unique and sorted and ShowFiles redraws. The New and Open buttons
 * pick the archive through the replaceable Ask functions and set whether it is opened or made new.
 * Saved choices are read at construction and used as the boxes' defaults.
 */
#include "ui/archives/TwizFileZip.h"

#include "ui_TwizFileZip.h"

#include "archive/TXceedZip.h"
#include "engine/documents/RegistryKeys.h"
#include "engine/documents/TTKApp.h"
#include "platform/MessageSink.h"
#include "platform/RegistryValues.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

namespace {

QString SettingsKey() {
    return QString::fromLatin1(kRegSettingsKey);
}

QString ZipFileDialog(QWidget* parent, QFileDialog::AcceptMode mode, const QString& title,
                      const QString& folder, const QString& suffix) {
    QFileDialog dialog(parent, title, folder,
                       QStringLiteral("Zip file (*.zip *.ZIP);;All files (*)"));
    // Qt's own dialog is always used. In open mode only an existing file can be chosen, and
    // cancelling or choosing nothing returns an empty string.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(mode);
    dialog.setDefaultSuffix(suffix);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

} // namespace

TwizFileZip::TwizFileZip(TTKApp& app, TXceedZip& zip, bool openExisting, const QStringList& files,
                         QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TwizFileZip>()), app_(app), zip_(zip),
      openExisting_(openExisting) {
    ui_->setupUi(this);
    // The Ask functions are only called when a button is clicked, so a test can replace them after
    // construction.
    AskNewZip = [this](const QString& folder) {
        return ZipFileDialog(this, QFileDialog::AcceptSave, QStringLiteral("New Zip File"), folder,
                             QStringLiteral("zip"));
    };
    AskOpenZip = [this](const QString& folder) {
        return ZipFileDialog(this, QFileDialog::AcceptOpen, QStringLiteral("Open Zip File"), folder,
                             QStringLiteral("ZIP"));
    };
    AskAddFiles = [this] {
        return QFileDialog::getOpenFileNames(this, QStringLiteral("Add Files"), QString(),
                                             QStringLiteral("All files (*)"), nullptr,
                                             QFileDialog::DontUseNativeDialog);
    };
    connect(ui_->btnNext, &QPushButton::clicked, this, &TwizFileZip::Next);
    connect(ui_->btnBack, &QPushButton::clicked, this, &TwizFileZip::Back);
    connect(ui_->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui_->btnNewZip, &QToolButton::clicked, this, &TwizFileZip::NewZip);
    connect(ui_->btnOpenZip, &QToolButton::clicked, this, &TwizFileZip::OpenZip);
    connect(ui_->btnAdd, &QPushButton::clicked, this, [this] { AddFiles(AskAddFiles()); });
    connect(ui_->btnRemove, &QPushButton::clicked, this, &TwizFileZip::RemoveSelected);

    // The last choices, where stored; otherwise the boxes keep what they show.
    const RegistryStore& store = app_.store();
    // The current radio choice is the default, so without a stored value the form's setting stays.
    // A value of 1 selects Freshen, 2 selects Update, and anything else selects Add and Replace.
    const int action = ReadRegValue(store, SettingsKey(), QStringLiteral("Action"), Action());
    (action == 1 ? ui_->rbFreshen : action == 2 ? ui_->rbUpdate : ui_->rbAddReplace)->setChecked(true);
    ui_->cbUsePaths->setChecked(
        ReadRegValue(store, SettingsKey(), QStringLiteral("Use Paths"), ui_->cbUsePaths->isChecked()));
    ui_->tbCompression->setValue(
        ReadRegValue(store, SettingsKey(), QStringLiteral("Compression"), ui_->tbCompression->value()));
    const QString zipFolder = ReadRegValue(store, SettingsKey(), QStringLiteral("Zip Folder"), QString());
    if (!zipFolder.isEmpty()) {
        // Only a stored folder makes the file dialogs start there. The default folder always ends
        // with a slash, so "/home/u/zips" becomes "/home/u/zips/"; without a stored folder the
        // current directory is used.
        dialogFolder_ = zipFolder;
        defaultFolder_ = zipFolder.endsWith(QLatin1Char('/')) ? zipFolder : zipFolder + QLatin1Char('/');
    } else {
        defaultFolder_ = QDir::currentPath() + QLatin1Char('/');
    }
    // With no archive named yet the box shows only the folder, which CheckFileName rejects until a
    // file name is added.
    ui_->edFilename->setText(zip_.ZipFileName.isEmpty() ? defaultFolder_
                                                        : QDir::fromNativeSeparators(zip_.ZipFileName));

    ui_->cbRecurse->setVisible(false);
    if (!files.isEmpty()) {
        AddFiles(files);
        // The count is of files_ after cleaning and removing duplicates: three dropped paths of
        // which two are the same give "2 files dropped."
        setWindowTitle(QStringLiteral("File Zip Wizard - ") + QString::number(files_.size()) +
                       (files_.size() == 1 ? QStringLiteral(" file dropped.") : QStringLiteral(" files dropped.")));
    }
    ShowPage(0);
}

TwizFileZip::~TwizFileZip() = default;

QString TwizFileZip::FileName() const {
    return ui_->edFilename->text();
}

int TwizFileZip::Action() const {
    return ui_->rbFreshen->isChecked() ? 1 : ui_->rbUpdate->isChecked() ? 2 : 0;
}

int TwizFileZip::Page() const {
    return ui_->pcPages->currentIndex();
}

void TwizFileZip::ShowPage(int page) {
    ui_->pcPages->setCurrentIndex(page);
    ui_->btnBack->setEnabled(page > 0);
    // The Next button reads Finish on the last page, and Back is disabled on the first.
    const bool last = page == ui_->pcPages->count() - 1;
    ui_->btnNext->setText(last ? QStringLiteral("&Finish") : QStringLiteral("&Next  >"));
}

void TwizFileZip::Next() {
    const int page = Page();
    if (page == 0 && !CheckFileName())
        return;
    if (page == ui_->pcPages->count() - 1)
        Finish();
    else
        ShowPage(page + 1);
}

void TwizFileZip::Back() {
    if (Page() > 0)
        ShowPage(Page() - 1);
}

bool TwizFileZip::CheckFileName() {
    // Trims the name, splits it at the last slash, and adds ".zip" when the file part has no
    // suffix; the box gets the amended text whether it is valid or not. "/home/u/backup" becomes
    // "/home/u/backup.zip" and passes. "backup" has no folder and fails, though the box shows
    // "backup.zip". "/home/u/" fails and shows "/home/u/.zip".
    QString name = ui_->edFilename->text().trimmed();
    const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash < 0 ? QString() : name.left(slash + 1);
    const QString file = name.mid(slash + 1);
    // A file part that is only an extension (".zip") names no archive.
    const bool valid = !folder.isEmpty() && !file.isEmpty() && !QFileInfo(file).completeBaseName().isEmpty();
    if (QFileInfo(file).suffix().isEmpty() || file.isEmpty())
        name += QStringLiteral(".zip");
    ui_->edFilename->setText(name);
    if (!valid)
        app_.messages().error(QStringLiteral(
            "A valid Zip filename is required.\nHint:  Tarvik requires the full path and filename."));
    return valid;
}

void TwizFileZip::Finish() {
    RegistryStore& store = app_.store();
    zip_.Compression = ui_->tbCompression->value();
    WriteRegValue(store, SettingsKey(), QStringLiteral("Compression"), zip_.Compression);
    zip_.UsePaths = ui_->cbUsePaths->isChecked();
    WriteRegValue(store, SettingsKey(), QStringLiteral("Use Paths"), zip_.UsePaths);
    // Recurse goes to the zip component but is not written to the store, unlike compression, paths
    // and action.
    zip_.Recurse = ui_->cbRecurse->isChecked();
    WriteRegValue(store, SettingsKey(), QStringLiteral("Action"), Action());
    accept();
}

void TwizFileZip::SetOpenExisting(bool existing) {
    openExisting_ = existing;
    if (!existing)
        ui_->rbAddReplace->setChecked(true);
    ui_->rbFreshen->setEnabled(existing);
    ui_->rbUpdate->setEnabled(existing);
}

void TwizFileZip::NewZip() {
    const QString path = AskNewZip(dialogFolder_);
    if (path.isEmpty())
        return;
    // The dialog has asked before replacing it: the new archive starts empty.
    if (QFileInfo::exists(path))
        QFile::remove(path);
    ui_->edFilename->setText(path);
    SetOpenExisting(false);
}

void TwizFileZip::OpenZip() {
    const QString path = AskOpenZip(dialogFolder_);
    if (path.isEmpty())
        return;
    ui_->edFilename->setText(path);
    SetOpenExisting(true);
}

void TwizFileZip::AddFiles(const QStringList& paths) {
    for (const QString& path : paths) {
        if (path.isEmpty())
            continue;
        // Each path is cleaned and given forward slashes, and a directory gets a trailing slash,
        // which is how ShowFiles tells it from a file. Duplicates are skipped and the list is kept
        // sorted.
        QString clean = QDir::cleanPath(QDir::fromNativeSeparators(path));
        if (QFileInfo(clean).isDir())
            clean += QLatin1Char('/');
        if (!files_.contains(clean))
            files_.append(clean);
    }
    files_.sort();
    ShowFiles();
}

void TwizFileZip::RemoveSelected() {
    for (QTreeWidgetItem* item : ui_->lvFiles->selectedItems())
        files_.removeAll(item->data(0, Qt::UserRole).toString());
    ShowFiles();
}

void TwizFileZip::ShowFiles() {
    ui_->lvFiles->clear();
    bool folder = false;
    for (const QString& path : std::as_const(files_)) {
        auto* item = new QTreeWidgetItem(ui_->lvFiles);
        item->setData(0, Qt::UserRole, path);
        // A folder shows only its path, in the second column; a file shows its name first and its
        // folder, with a trailing slash, second.
        if (path.endsWith(QLatin1Char('/'))) {
            folder = true;
            item->setText(1, path);
        } else {
            const QFileInfo info(path);
            item->setText(0, info.fileName());
            item->setText(1, info.path() + QLatin1Char('/'));
        }
    }
    // Any folder in the list makes the recurse box appear and be checked, each time the list is
    // redrawn.
    if (folder) {
        ui_->cbRecurse->setVisible(true);
        ui_->cbRecurse->setChecked(true);
    }
}
