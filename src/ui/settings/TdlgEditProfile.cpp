/*
 * Lists the named profiles of the profiles folder as editable rows and shows the current one in a
 * TProfilePanel it hosts. Selecting a row loads its file into shown_ and the panel. The panel's
 * changed signal sets modified_, and leaving the row offers to save. Editing a row's caption
 * renames the profile: it is saved under the new file name and the old file is removed. loading_
 * starts set and is cleared on the window's first activation, so nothing done before then counts
 * as a change.
 */
#include "ui/settings/TdlgEditProfile.h"

#include "engine/documents/TTKApp.h"
#include "platform/MessageSink.h"
#include "profiles/TTKProfile.h"
#include "ui/settings/TProfilePanel.h"
#include "ui_TdlgEditProfile.h"

#include <QAbstractItemDelegate>
#include <QFile>
#include <QPushButton>

TdlgEditProfile::TdlgEditProfile(TTKApp& app, QWidget* parent)
    : QDialog(parent), app_(app), ui(std::make_unique<Ui::TdlgEditProfile>()) {
    ui->setupUi(this);
    panel_ = new TProfilePanel(app.store(), app.messages(), ui->panelHost);
    panel_->setObjectName("profilePanel");
    ui->panelLayout->addWidget(panel_);
    ui->panelLayout->addStretch();
    // The panel is made after the form's own controls, which would put it behind "Close" in the
    // Tab order; the keyboard goes through the profile's controls first.
    QWidget* lastOfPanel = nullptr;
    // Walks the focus chain from the panel while it stays inside it, keeping the last control that
    // Tab can reach.
    for (QWidget* w = panel_->nextInFocusChain(); panel_->isAncestorOf(w); w = w->nextInFocusChain())
        if (w->focusPolicy() & Qt::TabFocus)
            lastOfPanel = w;
    if (lastOfPanel)
        QWidget::setTabOrder(lastOfPanel, ui->btnCancel);
    // No button answers Enter by itself: Enter on the list or a choice must not make a profile.
    for (QPushButton* button : findChildren<QPushButton*>())
        button->setAutoDefault(false);

    connect(panel_, &TProfilePanel::changed, this, &TdlgEditProfile::Dirty);
    connect(ui->lvProfiles, &QListWidget::currentItemChanged, this,
            [this](QListWidgetItem* current) { RowChanged(current); });
    // Runs after the view has put the edited caption into the row.
    connect(ui->lvProfiles->itemDelegate(), &QAbstractItemDelegate::commitData, this,
            [this] { CaptionEdited(ui->lvProfiles->currentItem()); });
    connect(ui->btnProfileNew, &QPushButton::clicked, this, &TdlgEditProfile::NewProfile);
    connect(ui->btnProfileDelete, &QPushButton::clicked, this, &TdlgEditProfile::DeleteProfile);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    ListProfiles();
}

TdlgEditProfile::~TdlgEditProfile() = default;

void TdlgEditProfile::setDialogRunner(DialogRunner runner) { panel_->setDialogRunner(std::move(runner)); }

bool TdlgEditProfile::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate)
        FormActivate();
    return QDialog::event(event);
}

// Only the first activation clears loading_; later activations change nothing.
void TdlgEditProfile::FormActivate() {
    if (activated_)
        return;
    activated_ = true;
    loading_ = false;
}

// Maps a row caption to its file in the profiles folder.
QString TdlgEditProfile::PathOf(const QString& name) const {
    return TTKProfile::NamedPath(app_.ProfilesFolder, name);
}

void TdlgEditProfile::ListProfiles() {
    const bool wasLoading = loading_;
    loading_ = true;
    ui->lvProfiles->clear();
    for (const QString& name : TTKProfile::ListNamed(app_.ProfilesFolder)) {
        auto* item = new QListWidgetItem(name, ui->lvProfiles);
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    }
    // The previously shown profile is forgotten, so no later save can write it.
    shown_.reset();
    shownCaption_.clear();
    ui->edProfileName->clear();
    // Nothing to edit until a profile is chosen.
    panel_->setEnabled(false);
    ui->btnProfileDelete->setEnabled(false);
    loading_ = wasLoading;
}

void TdlgEditProfile::RowChanging() {
    if (!modified_)
        return;
    // Without a shown profile there is nothing to save. Either way the change is dropped once the
    // question is answered.
    if (shown_ && app_.messages().confirm("Save changes to profile: " + ui->edProfileName->text() + "?"))
        SaveShownProfile();
    modified_ = false;
}

void TdlgEditProfile::RowChanged(QListWidgetItem* current) {
    // The controls still show the profile of the row that was left.
    RowChanging();
    const bool selected = current != nullptr;
    panel_->setEnabled(selected);
    ui->btnProfileDelete->setEnabled(selected);
    // A row whose caption already equals the name box is not loaded again, so the controls keep
    // what they show.
    if (selected && current->text() != ui->edProfileName->text())
        ShowProfile();
}

void TdlgEditProfile::ShowProfile() {
    QListWidgetItem* item = ui->lvProfiles->currentItem();
    if (!item)
        return;
    loading_ = true;
    shown_ = std::make_unique<TTKProfile>();
    shown_->FilePath = PathOf(item->text());
    shown_->Load(); // a missing file gives the defaults
    shownCaption_ = item->text();
    ui->edProfileName->setText(item->text());
    panel_->ShowProfile(*shown_);
    modified_ = false;
    loading_ = false;
}

void TdlgEditProfile::CollectProfile() {
    if (!shown_)
        return;
    shown_->ProfileName = ui->edProfileName->text().toUtf8();
    panel_->CollectProfile(*shown_);
}

void TdlgEditProfile::SaveShownProfile() {
    if (!shown_)
        return;
    CollectProfile();
    QString error;
    if (!shown_->Save(&error))
        app_.messages().error(error);
}

void TdlgEditProfile::Dirty() {
    // A change counts only with a row chosen and outside loading, and so never before the first
    // activation.
    if (ui->lvProfiles->currentItem() && !loading_)
        modified_ = true;
}

void TdlgEditProfile::NewProfile() {
    auto* item = new QListWidgetItem("New Profile", ui->lvProfiles);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    // Making the row current loads it through RowChanged, which clears modified_; the flag is set
    // afterwards so that leaving the new row offers to save it.
    ui->lvProfiles->setCurrentItem(item);
    ui->lvProfiles->editItem(item);
    modified_ = true;
}

void TdlgEditProfile::DeleteProfile() {
    // Cleared first so that relisting cannot offer to save the profile being deleted.
    modified_ = false;
    if (shown_)
        QFile::remove(shown_->FilePath);
    ListProfiles();
}

void TdlgEditProfile::CaptionEdited(QListWidgetItem* item) {
    if (!item || !shown_)
        return;
    const QString name = item->text().trimmed();
    // A name must make a file of the profiles folder.
    if (name.isEmpty() || name.contains('/') || name.contains('\\') || name == "." || name == "..") {
        // A rejected name puts back the caption of the shown profile.
        item->setText(shownCaption_);
        return;
    }
    item->setText(name);
    // The controls are collected before the old file is removed, so the file saved under the new
    // name carries any unsaved edits too.
    CollectProfile();
    QFile::remove(shown_->FilePath);
    shown_->ProfileName = name.toUtf8();
    shown_->FilePath = PathOf(name);
    QString error;
    if (!shown_->Save(&error))
        app_.messages().error(error);
    shownCaption_ = name;
    ui->edProfileName->setText(name);
    // The rename has saved everything, so there is nothing left to ask about.
    modified_ = false;
    // A profile renamed onto another's name has replaced that profile's file.
    for (int i = ui->lvProfiles->count() - 1; i >= 0; --i) {
        // The loop runs backwards because deleting a row shifts the rows after it. Names compare
        // without case, so renaming to "web" removes a row "Web".
        QListWidgetItem* other = ui->lvProfiles->item(i);
        if (other != item && other->text().compare(name, Qt::CaseInsensitive) == 0)
            delete other;
    }
}
