/*
 * Runs the Unzip dialog from its generated form. It loads the two option boxes and the last folder
 * from the settings store, and shows a folder-only tree whose current item writes its path into
 * the target box. The Unzip button stays enabled only while that box has text. Unzip stores the
 * options, and the folder too when the stored "Last Unzip Folder" flag is set, before accepting.
 * The getters read the widgets for the caller after exec.
 */
#include "ui/archives/TFormExtract.h"

#include "ui_TFormExtract.h"

#include "engine/documents/RegistryKeys.h"
#include "engine/documents/TTKApp.h"
#include "platform/RegistryValues.h"

#include <QFileSystemModel>

namespace {

QString SettingsKey() {
    return QString::fromLatin1(kRegSettingsKey);
}

} // namespace

TFormExtract::TFormExtract(TTKApp& app, bool allFiles, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TFormExtract>()), app_(app) {
    ui_->setupUi(this);
    (allFiles ? ui_->rbAllFiles : ui_->rbSelectedFiles)->setChecked(true);
    const RegistryStore& store = app_.store();
    ui_->cbUsePaths->setChecked(ReadRegValue(store, SettingsKey(), QStringLiteral("Extract Use Paths"), false));
    ui_->cbOverwrite->setChecked(ReadRegValue(store, SettingsKey(), QStringLiteral("Extract Overwrite"), false));

    folders_ = new QFileSystemModel(this);
    // Lists only folders and drives, without "." and "..", starting from the root; every column
    // after the name is hidden.
    folders_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    folders_->setRootPath(QStringLiteral("/"));
    ui_->tvFolders->setModel(folders_);
    for (int column = 1; column < folders_->columnCount(); ++column)
        ui_->tvFolders->hideColumn(column);
    connect(ui_->tvFolders->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { FolderChosen(current); });

    connect(ui_->edExtractTo, &QLineEdit::textChanged, this,
            [this](const QString& text) { ui_->btnUnzip->setEnabled(!text.isEmpty()); });
    connect(ui_->btnUnzip, &QPushButton::clicked, this, [this] {
        Store();
        accept();
    });
    connect(ui_->btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    const QString folder = ReadRegValue(store, SettingsKey(), QStringLiteral("Unzip Folder"), QString());
    ui_->edExtractTo->setText(folder);
    ui_->btnUnzip->setEnabled(!folder.isEmpty());
    if (!folder.isEmpty()) {
        // The tree goes to the folder without writing it back over the box.
        const QModelIndex at = folders_->index(folder);
        ui_->tvFolders->selectionModel()->blockSignals(true);
        ui_->tvFolders->setCurrentIndex(at);
        ui_->tvFolders->selectionModel()->blockSignals(false);
        ui_->tvFolders->scrollTo(at);
    }
}

TFormExtract::~TFormExtract() = default;

QString TFormExtract::Folder() const {
    return ui_->edExtractTo->text();
}

bool TFormExtract::AllFiles() const {
    return ui_->rbAllFiles->isChecked();
}

bool TFormExtract::UsePaths() const {
    return ui_->cbUsePaths->isChecked();
}

bool TFormExtract::Overwrite() const {
    return ui_->cbOverwrite->isChecked();
}

void TFormExtract::FolderChosen(const QModelIndex& index) {
    // An invalid index, such as a cleared current item, leaves the typed folder as it is.
    if (index.isValid())
        ui_->edExtractTo->setText(folders_->filePath(index));
}

void TFormExtract::Store() {
    RegistryStore& store = app_.store();
    WriteRegValue(store, SettingsKey(), QStringLiteral("Extract Use Paths"), UsePaths());
    WriteRegValue(store, SettingsKey(), QStringLiteral("Extract Overwrite"), Overwrite());
    // The folder is remembered only when the "Last Unzip Folder" setting reads true; the two
    // options are written on every Unzip.
    if (ReadRegValue(store, SettingsKey(), QStringLiteral("Last Unzip Folder"), false))
        WriteRegValue(store, SettingsKey(), QStringLiteral("Unzip Folder"), Folder());
}
