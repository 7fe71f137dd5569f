/*
 * Fills the list with the skins folder's sub-folder names, sorted without letter case, and selects
 * the current skin. A click calls `apply` at once, and ChooseSkin selects and applies a skin the
 * same way. OK and Cancel only close the dialog, and Download calls `download`.
 */
#include "ui/main/TdlgSelectSkin.h"

#include "ui_TdlgSelectSkin.h"

#include <QDir>

TdlgSelectSkin::TdlgSelectSkin(const QString& skinsFolder, const QString& current,
                               std::function<void(const QString&)> apply, std::function<void()> download,
                               QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TdlgSelectSkin>()), apply_(std::move(apply)) {
    ui_->setupUi(this);
    ui_->lbSkins->addItems(QDir(skinsFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase));
    // MatchFixedString compares the whole text without case, so "blue" selects "Blue". With no
    // match, nothing is selected.
    const auto found = ui_->lbSkins->findItems(current, Qt::MatchFixedString);
    if (!found.isEmpty())
        ui_->lbSkins->setCurrentItem(found.first());
    connect(ui_->lbSkins, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { apply_(item->text()); });
    connect(ui_->btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui_->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui_->btnDownload, &QPushButton::clicked, this, [download] { download(); });
}

TdlgSelectSkin::~TdlgSelectSkin() = default;

QStringList TdlgSelectSkin::Skins() const {
    QStringList names;
    for (int i = 0; i < ui_->lbSkins->count(); ++i)
        names.append(ui_->lbSkins->item(i)->text());
    return names;
}

void TdlgSelectSkin::ChooseSkin(const QString& name) {
    const auto found = ui_->lbSkins->findItems(name, Qt::MatchFixedString);
    if (found.isEmpty())
        return;
    ui_->lbSkins->setCurrentItem(found.first());
    // `apply` gets the list's own spelling, not the `name` that was passed in.
    apply_(found.first()->text());
}
