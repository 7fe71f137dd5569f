/*
 * Builds the account dialog from its generated form. Both edits are wired to UpdateOK, so the OK
 * button follows what is typed, and OK and Cancel end the dialog through accept and reject. A
 * caller may prefill the fields with SetAccount and reads UserName and Password once the dialog is
 * done.
 */
#include "ui/tasks/TdlgUserNamePassword.h"

#include "ui_TdlgUserNamePassword.h"

TdlgUserNamePassword::TdlgUserNamePassword(QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TdlgUserNamePassword>()) {
    ui_->setupUi(this);
    connect(ui_->edUserName, &QLineEdit::textChanged, this, &TdlgUserNamePassword::UpdateOK);
    connect(ui_->edPassword, &QLineEdit::textChanged, this, &TdlgUserNamePassword::UpdateOK);
    connect(ui_->btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui_->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Run once here so OK is correct before the first edit. setText in SetAccount emits
    // textChanged, so prefilled values re-run UpdateOK as well.
    UpdateOK();
}

TdlgUserNamePassword::~TdlgUserNamePassword() = default;

QString TdlgUserNamePassword::UserName() const {
    return ui_->edUserName->text();
}

QString TdlgUserNamePassword::Password() const {
    return ui_->edPassword->text();
}

void TdlgUserNamePassword::SetAccount(const QString& userName, const QString& password) {
    ui_->edUserName->setText(userName);
    ui_->edPassword->setText(password);
}

void TdlgUserNamePassword::UpdateOK() {
    ui_->btnOK->setEnabled(!ui_->edUserName->text().isEmpty() && !ui_->edPassword->text().isEmpty());
}
