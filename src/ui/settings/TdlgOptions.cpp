/*
 * Loads every option control from the application object and the settings store, and writes them
 * back only when OK goes through accept and Save. The loading_ flag stops FillControls from
 * tripping the folder boxes' change handlers. The first activation after showing queues
 * FormActivate, which may offer a detected proxy server. The folder dialogs run through the
 * replaceable runDialog_. The two Clear buttons erase a stored recent list at once and emit a
 * signal, whatever the dialog's outcome.
 */
#include "ui/settings/TdlgOptions.h"

#include "engine/documents/RegistryKeys.h"
#include "engine/documents/TTKApp.h"
#include "platform/MessageSink.h"
#include "platform/RegistryStore.h"
#include "platform/RegistryValues.h"
#include "platform/SystemProxy.h"
#include "ui_TdlgOptions.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFileDialog>
#include <QScreen>

// The store keys that the Clear buttons delete.
const char* const TdlgOptions::kRecentURLsKey = "\\Software\\Quenby\\Tarvik\\Recent URLs";
const char* const TdlgOptions::kRecentFilesKey = "\\Software\\Quenby\\Tarvik\\Recent ZIP files";

namespace {
// Built once from the settings key, for every ReadRegValue and WriteRegValue call below.
const QString kSettings = QString::fromLatin1(kRegSettingsKey);
}

TdlgOptions::TdlgOptions(TTKApp& app, QWidget* parent)
    : QDialog(parent), app_(app), ui(std::make_unique<Ui::TdlgOptions>()) {
    ui->setupUi(this);
    // The default detector reads the process environment and the desktop's settings;
    // setProxyDetector replaces it.
    detectProxy_ = [] { return DetectSystemProxy(QProcessEnvironment::systemEnvironment(), DesktopGSettings()); };

    ui->cmbUserAgent->addItems(TTKApp::UserAgentChoices());
    // The box is narrower than its longest entries; its list shows them whole.
    QAbstractItemView* agents = ui->cmbUserAgent->view();
    // The list is as wide as the widest entry, plus the frame on both sides and room for a scroll
    // bar.
    agents->setMinimumWidth(agents->sizeHintForColumn(0) + 2 * agents->frameWidth() +
                            agents->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    // Each up-down control drives its edit box, within 0 to 100; Save reads the edit boxes, not
    // the up-down controls.
    ui->updownMaxURLHistory->setBuddy(ui->edMaxURLHistory);
    ui->updownMaxURLHistory->setRange(0, 100);
    ui->updownMaxFileHistory->setBuddy(ui->edMaxFileHistory);
    ui->updownMaxFileHistory->setRange(0, 100);
    const QIcon folderIcon = style()->standardIcon(QStyle::SP_DirOpenIcon);
    // Each browse button is paired with the edit box whose folder it picks and fills.
    const QList<std::pair<QToolButton*, QLineEdit*>> folderButtons = {
        {ui->btnTempFolder, ui->edTempFolder},     {ui->btnDownloadsFolder, ui->edDownloadsFolder},
        {ui->btnZipFolder, ui->edZipFolder},       {ui->TransparentButton1, ui->edUnzipFolder},
        {ui->btnIntranetFolder, ui->edIntranetFolder}};
    for (const auto& [button, box] : folderButtons) {
        button->setIcon(folderIcon);
        // The init-capture copies the box pointer out of the structured binding, so each lambda
        // keeps its own box.
        connect(button, &QToolButton::clicked, this, [this, box = box] { BrowseForFolder(box); });
    }

    // The address and port boxes are editable only while the proxy check box is ticked.
    connect(ui->cbProxy, &QCheckBox::toggled, this, [this](bool on) {
        ui->edAddress->setEnabled(on);
        ui->edPort->setEnabled(on);
    });
    // Typing a folder selects the radio button for that folder. The check on loading_ lets
    // FillControls fill the box without overriding the stored radio choice.
    connect(ui->edZipFolder, &QLineEdit::textChanged, this, [this] {
        if (!loading_)
            ui->rbZipFolder->setChecked(true);
    });
    connect(ui->edUnzipFolder, &QLineEdit::textChanged, this, [this] {
        if (!loading_)
            ui->rbUnzipFolder->setChecked(true);
    });
    // Each Clear button passes its own question, store key and signal to one shared handler.
    connect(ui->btnURLHistoryClear, &QPushButton::clicked, this, [this] {
        ClearHistory("Clear all items in your recently typed URL's list?", kRecentURLsKey,
                     &TdlgOptions::urlHistoryCleared);
    });
    connect(ui->btnFileHistoryClear, &QPushButton::clicked, this, [this] {
        ClearHistory("Clear all items in your recently opened files list?", kRecentFilesKey,
                     &TdlgOptions::fileHistoryCleared);
    });
    // OK goes through the overridden accept, which saves before closing; Cancel closes without
    // storing anything.
    connect(ui->btnOK, &QPushButton::clicked, this, &TdlgOptions::accept);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    FillControls();
    // The size is fixed at the contents' size hint, but never smaller than 384 by 381.
    setFixedSize(sizeHint().expandedTo(QSize(384, 381)));
}

TdlgOptions::~TdlgOptions() = default;

void TdlgOptions::FillControls() {
    RegistryStore& store = app_.store();
    // Raised until the folder boxes are filled, so that their textChanged handlers leave the radio
    // buttons as they were read.
    loading_ = true;
    const QColor panel = QColor::fromRgba(app_.PanelColor);
    // The dialog and both folder panels fill their background with the application's panel colour.
    for (QWidget* w : {static_cast<QWidget*>(this), static_cast<QWidget*>(ui->pnlZipFolder),
                       static_cast<QWidget*>(ui->pnlUnzipFolder)}) {
        QPalette p = w->palette();
        p.setColor(QPalette::Window, panel);
        w->setPalette(p);
        w->setAutoFillBackground(true);
    }
    // Settings missing from the store read as false, or as an empty folder.
    ui->cbZipLast->setChecked(ReadRegValue(store, kSettings, "Zip Last", false));
    ui->cbZipPropertiesFirst->setChecked(ReadRegValue(store, kSettings, "Zip Properties First", false));
    ui->cbBeepOnCompletion->setChecked(app_.BeepOnCompletion);
    ui->cbNoAds->setChecked(app_.NoAds);
    ui->edTempFolder->setText(QDir::toNativeSeparators(app_.GetTempFolder()));
    // Each stored flag picks one radio button of its pair, and the other radio button gets the
    // opposite state.
    const bool lastZip = ReadRegValue(store, kSettings, "Last Zip Folder", false);
    const bool lastUnzip = ReadRegValue(store, kSettings, "Last Unzip Folder", false);
    ui->rbLastZipFolder->setChecked(lastZip);
    ui->rbZipFolder->setChecked(!lastZip);
    ui->rbLastUnzipFolder->setChecked(lastUnzip);
    ui->rbUnzipFolder->setChecked(!lastUnzip);
    ui->edZipFolder->setText(ReadRegValue(store, kSettings, "Zip Folder", QString()));
    ui->edUnzipFolder->setText(ReadRegValue(store, kSettings, "Unzip Folder", QString()));
    ui->edDownloadsFolder->setText(QDir::toNativeSeparators(app_.GetDownloadsFolder()));
    ui->edIntranetFolder->setText(QDir::toNativeSeparators(app_.GetIntranetFolder()));
    ui->cbProxy->setChecked(ReadRegValue(store, kSettings, "Use Proxy", false));
    ui->cbAllowSecureSites->setChecked(ReadRegValue(store, kSettings, "Allow Secure Sites", false));
    ui->edAddress->setText(app_.ProxyAddress);
    ui->edPort->setText(app_.ProxyPort);
    // The stored value holds "user:password" and is split at the first colon. "ann:pw:x" gives
    // user "ann" and password "pw:x"; text without a colon is all user name, with an empty
    // password.
    if (!app_.ProxyAuthorization.isEmpty()) {
        const QString& auth = app_.ProxyAuthorization;
        const qsizetype colon = auth.indexOf(':');
        ui->edProxyUsername->setText(colon < 0 ? auth : auth.left(colon));
        ui->edProxyPassword->setText(colon < 0 ? QString() : auth.mid(colon + 1));
    }
    // Set directly because toggled fires only on a change, and the stored state may match the
    // check box's initial state.
    ui->edAddress->setEnabled(ui->cbProxy->isChecked());
    ui->edPort->setEnabled(ui->cbProxy->isChecked());
    ui->cbFastProtocol->setChecked(app_.FastProtocol);
    loading_ = false;
    // Read as "Tarvik" when no User-Agent is stored.
    ui->cmbUserAgent->setCurrentText(ReadRegValue(store, kSettings, "User Agent", QString("Tarvik")));
    ui->updownMaxURLHistory->setPosition(app_.MaxURLHistory);
    ui->updownMaxFileHistory->setPosition(app_.MaxFileHistory);
}

// Only the first activation queues FormActivate, and only while activated_ is still false.
bool TdlgOptions::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate && !activated_) {
        // Offered after the window has come up, not while it is being activated.
        QMetaObject::invokeMethod(this, &TdlgOptions::FormActivate, Qt::QueuedConnection);
    }
    return QDialog::event(event);
}

void TdlgOptions::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Centred on the screen, not on the main window.
    if (QScreen* shown = screen())
        move(shown->availableGeometry().center() - QPoint(width() / 2, height() / 2));
}

// Asks at most once per dialog, and not at all when a proxy is already ticked, when there is no
// detector, or when nothing is detected.
void TdlgOptions::FormActivate() {
    // Offered once per showing: the answer's own message box activates the window again.
    if (activated_)
        return;
    activated_ = true;
    if (ui->cbProxy->isChecked() || !detectProxy_)
        return;
    const QString proxy = detectProxy_();
    if (proxy.isEmpty())
        return;
    // The connection page is shown first, so the question is asked beside the fields it would
    // fill.
    ui->PageControl1->setCurrentWidget(ui->tsConnection);
    const QString question =
        "Tarvik has determined that your desktop uses the following proxy server to access the Internet\n" + proxy +
        "\n\nTarvik will most likely also need to use this proxy server to access the Internet\n"
        "Do you want to set this proxy server for Tarvik also?";
    if (app_.messages().show(MessageKind::Confirmation, question, {MessageButton::Yes, MessageButton::No}) !=
        MessageButton::Yes)
        return;
    // On Yes, the text before the first colon becomes the address and the rest becomes the port,
    // and the proxy check box is ticked, which also enables both boxes.
    const qsizetype colon = proxy.indexOf(':');
    ui->edAddress->setText(colon < 0 ? QString() : proxy.left(colon));
    ui->edPort->setText(colon < 0 ? proxy : proxy.mid(colon + 1));
    ui->cbProxy->setChecked(true);
}

void TdlgOptions::BrowseForFolder(QLineEdit* box) {
    // The browser opens at the folder the box names, converted to Qt's separators.
    QFileDialog dialog(this, "Browse for Folder", QDir::fromNativeSeparators(box->text()));
    dialog.setObjectName("dlgBrowseForFolder");
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // runDialog_ decides how the dialog runs; by default it runs modally.
    if (runDialog_(dialog) != QDialog::Accepted)
        return;
    // Only the first selected path is used; an empty choice leaves the box unchanged.
    const QString chosen = dialog.selectedFiles().value(0);
    if (!chosen.isEmpty())
        box->setText(QDir::toNativeSeparators(chosen));
}

// If the user declines, nothing changes. Otherwise the store key is deleted, and then the given
// signal is emitted through the member-function pointer so that the owner can empty its list in
// memory.
void TdlgOptions::ClearHistory(const QString& question, const char* key, void (TdlgOptions::*cleared)()) {
    if (!app_.messages().confirm(question))
        return;
    // The stored list goes at once, whatever the dialog's own ending.
    app_.store().deleteKey(QString::fromLatin1(key));
    emit(this->*cleared)();
}

void TdlgOptions::Save() {
    RegistryStore& store = app_.store();
    WriteRegValue(store, kSettings, "Zip Last", ui->cbZipLast->isChecked());
    WriteRegValue(store, kSettings, "Zip Properties First", ui->cbZipPropertiesFirst->isChecked());
    WriteRegValue(store, kSettings, "Last Zip Folder", ui->rbLastZipFolder->isChecked());
    WriteRegValue(store, kSettings, "Last Unzip Folder", ui->rbLastUnzipFolder->isChecked());
    // A folder is written only when its fixed-folder radio button is chosen, so the stored folder
    // survives while "last folder" is chosen.
    if (ui->rbZipFolder->isChecked())
        WriteRegValue(store, kSettings, "Zip Folder", ui->edZipFolder->text());
    if (ui->rbUnzipFolder->isChecked())
        WriteRegValue(store, kSettings, "Unzip Folder", ui->edUnzipFolder->text());

    app_.SetNoAds(ui->cbNoAds->isChecked());
    app_.SetTempFolder(QDir::fromNativeSeparators(ui->edTempFolder->text()));
    app_.SetDownloadsFolder(QDir::fromNativeSeparators(ui->edDownloadsFolder->text()));
    app_.SetIntranetFolder(QDir::fromNativeSeparators(ui->edIntranetFolder->text()));
    app_.SetBeepOnCompletion(ui->cbBeepOnCompletion->isChecked());
    app_.SetUseProxy(ui->cbProxy->isChecked());
    app_.SetAllowSecureSites(ui->cbAllowSecureSites->isChecked());

    QString address = ui->edAddress->text().trimmed();
    if (address.startsWith("http://"))
        address = address.mid(7);
    app_.SetProxyAddress(address);
    app_.SetProxyPort(ui->edPort->text().trimmed());
    const QString user = ui->edProxyUsername->text();
    const QString password = ui->edProxyPassword->text();
    // Authorization is stored only when both user name and password are given; otherwise it is
    // cleared.
    app_.SetProxyAuthorization(!user.isEmpty() && !password.isEmpty() ? user + ":" + password : QString());

    app_.SetUserAgent(ui->cmbUserAgent->currentText());
    app_.SetFastProtocol(ui->cbFastProtocol->isChecked());

    // Text that does not parse as a number falls back to 20 URLs or 10 files. The ok flag is reset
    // by each toInt call.
    bool ok = false;
    const int urls = ui->edMaxURLHistory->text().trimmed().toInt(&ok);
    app_.SetMaxURLHistory(ok ? urls : 20);
    const int files = ui->edMaxFileHistory->text().trimmed().toInt(&ok);
    app_.SetMaxFileHistory(ok ? files : 10);
}

// Settings are stored before the dialog closes, and saved is emitted last, so its listeners read
// the new values.
void TdlgOptions::accept() {
    Save();
    QDialog::accept();
    emit saved();
}
