/*
 * Builds the profile-choice dialog on a designer form that supplies the address panel and the
 * button column. The constructor adds one button per profile, then the wizard and Cancel buttons.
 * It then fixes the size from the button count and centres the dialog on the primary screen. A
 * profile button stores its name in `chosen_` and accepts, the wizard clears it and accepts, and
 * Cancel rejects. The address label is shortened again on every resize.
 */
#include "ui/main/TdlgAutoTarvik.h"

#include "ui_TdlgAutoTarvik.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>

TdlgAutoTarvik::TdlgAutoTarvik(const QString& address, const QStringList& profiles, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TdlgAutoTarvik>()), address_(address) {
    ui_->setupUi(this);
    // A small tool window that stays above the main window while the user chooses.
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    QPalette grey = ui_->pnlAddress->palette();
    grey.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    ui_->pnlAddress->setPalette(grey);

    for (int i = 0; i < profiles.size(); ++i) {
        const QString name = profiles[i];
        // Buttons are numbered from 1, so the first profile's button is "btnProfile1".
        connect(AddButton(name, "btnProfile" + QString::number(i + 1)), &QPushButton::clicked, this,
                [this, name] {
                    chosen_ = name;
                    accept();
                });
    }
    connect(AddButton(QStringLiteral("Use Tarvik Wizard..."), QStringLiteral("btnWizard")),
            &QPushButton::clicked, this, [this] {
                chosen_.clear();
                accept();
            });
    connect(AddButton(QStringLiteral("Cancel"), QStringLiteral("btnCancel")), &QPushButton::clicked, this,
            &QDialog::reject);

    setFixedWidth(360);
    ui_->pnlAddress->adjustSize();
    const int top = ui_->pnlAddress->sizeHint().height();
    ui_->pnlAddress->setFixedHeight(top);
    // Two buttons are added to the profiles for the wizard and Cancel. With 3 profiles and a panel
    // 40 high, the height is (3 + 2) × 25 + 40 + 16 = 171.
    setFixedHeight((int(profiles.size()) + 2) * ButtonHeight + top + 16);
    ShowAddress();

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TdlgAutoTarvik::~TdlgAutoTarvik() = default;

QPushButton* TdlgAutoTarvik::AddButton(const QString& caption, const QString& name) {
    auto* button = new QPushButton(caption, ui_->pnlButtons);
    button->setObjectName(name);
    button->setFixedHeight(ButtonHeight);
    // A QDialog otherwise makes a focused push button the default, so Enter would pick a profile.
    button->setAutoDefault(false);
    ui_->layoutButtons->addWidget(button);
    return button;
}

void TdlgAutoTarvik::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    ShowAddress();
}

void TdlgAutoTarvik::ShowAddress() {
    const QMargins margins = ui_->layoutAddress->contentsMargins();
    // The text may use the dialog's width minus the address layout's side margins.
    const int width = this->width() - margins.left() - margins.right();
    ui_->lblAddress->setText(ShortenAddress(address_, ui_->lblAddress->fontMetrics(), width));
    ui_->lblAddress->setToolTip(address_);
}

QString TdlgAutoTarvik::ShortenAddress(const QString& address, const QFontMetrics& metrics, int width) {
    if (metrics.horizontalAdvance(address) <= width)
        return address;
    // Drop whole leading parts, one separator at a time, keeping the part that names the page.
    qsizetype from = 0;
    QString shortened = address;
    while (true) {
        const qsizetype slash = address.indexOf('/', from + 1);
        // With no separator left, the last try is returned even if it is still too wide. An
        // address without a later "/" comes back whole.
        if (slash < 0)
            return shortened;
        shortened = "..." + address.mid(slash);
        if (metrics.horizontalAdvance(shortened) <= width)
            return shortened;
        from = slash;
    }
}
