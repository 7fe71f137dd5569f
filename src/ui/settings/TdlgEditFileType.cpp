/*
 * Edits one file type group in the store. EditGroup fills the boxes from the stored group, and
 * accept checks the name, normalises the extension list and writes it with SetGroup before
 * closing.
 */
#include "ui/settings/TdlgEditFileType.h"

#include "engine/documents/FileTypes.h"
#include "ui_TdlgEditFileType.h"

TdlgEditFileType::TdlgEditFileType(RegistryStore& store, QWidget* parent)
    : QDialog(parent), store_(store), ui(std::make_unique<Ui::TdlgEditFileType>()) {
    ui->setupUi(this);
    connect(ui->Button1, &QPushButton::clicked, this, &TdlgEditFileType::accept);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
}

TdlgEditFileType::~TdlgEditFileType() = default;

void TdlgEditFileType::EditGroup(const QString& name) {
    setWindowTitle("Edit File Type");
    ui->edFileType->setText(name);
    const QStringList names = GetGroupNames(store_);
    const QStringList data = GetGroupExtensions(store_);
    const qsizetype i = names.indexOf(name);
    // A name that is not found leaves the extensions box empty.
    ui->edExtensions->setText(i >= 0 ? data.value(i) : QString());
}

void TdlgEditFileType::accept() {
    // A group needs a name: without one the dialog stays open.
    if (ui->edFileType->text().trimmed().isEmpty()) {
        ui->edFileType->setFocus();
        return;
    }
    QString extensions = ui->edExtensions->text();
    // The tree drops the text after the last ";", so a trailing one is added: ".gif;.jpg" becomes
    // ".gif;.jpg;".
    if (!extensions.isEmpty() && !extensions.endsWith(';'))
        extensions += ';';
    ui->edExtensions->setText(extensions);
    SetGroup(store_, ui->edFileType->text(), extensions);
    QDialog::accept();
}
