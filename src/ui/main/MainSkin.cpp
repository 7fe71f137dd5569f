/*
 * Applies the chosen skin to the main window. Colours come from the skin's skin.ini, falling back
 * to the program's own, and pictures are found through File, which the tool bar also uses. The
 * window and tray icon follow the skin's animation picture. Select runs the skin dialog, which
 * applies each choice as it is picked.
 */
#include "ui/main/MainSkin.h"

#include "engine/documents/TTKApp.h"
#include "platform/Endpoints.h"
#include "platform/IniFile.h"
#include "ui/main/MainPanes.h"
#include "ui/main/MainToolBar.h"
#include "ui/main/TFormStatus.h"
#include "ui/main/TFormTarvik.h"
#include "ui/main/TdlgSelectSkin.h"

#include <QFileInfo>
#include <QLabel>
#include <QSplitter>
#include <QSystemTrayIcon>
#include <QTabWidget>

// The first match wins in the order skin folder, home Default, data Default; an empty string means
// no folder has the picture.
QString MainSkin::File(const QString& name) const {
    const TTKApp& app = window_.App();
    // A skin without a picture borrows the Default skin's, so no button is left empty.
    for (const QString& folder :
         {app.GetSkinFolder(), app.folders().home + "Skins/Default/", app.folders().data + "Skins/Default/"})
        if (QFileInfo::exists(folder + name))
            return folder + name;
    return QString();
}

void MainSkin::Apply() {
    const TTKApp& app = window_.App();
    MainPanes& panes = window_.Panes();
    // The skin's four colours: its own settings file, else the program's interface colours.
    const IniFile skin(app.GetSkinFolder() + "skin.ini");
    auto colour = [&skin](const char* key, TColor fallback) {
        // An empty or unparsable value gives an invalid QColor, so the program's colour is used.
        const QColor c(QString::fromLatin1(skin.readString("Skin", key)));
        return c.isValid() ? c : QColor::fromRgb(fallback);
    };
    auto paint = [](QWidget* w, QPalette::ColorRole role, const QColor& c) {
        QPalette p = w->palette();
        p.setColor(role, c);
        w->setPalette(p);
        w->setAutoFillBackground(true);
    };
    paint(panes.central, QPalette::Window, colour("Window Color", app.WindowColor));
    paint(panes.lblView, QPalette::Window, colour("View Label Color", app.CaptionColor));
    // The label's text is set separately, so it stays white on any label colour.
    QPalette label = panes.lblView->palette();
    label.setColor(QPalette::WindowText, Qt::white);
    panes.lblView->setPalette(label);
    panes.splitter->setStyleSheet(QStringLiteral("QSplitter::handle { background: %1; }")
                                      .arg(colour("Splitter Color", app.SplitterColor).name()));
    paint(panes.pcZips, QPalette::Window, colour("Panel Color", app.PanelColor));

    window_.ToolBar().ApplyPictures([this](const QString& name) { return File(name); });
    const QString animation = File(QStringLiteral("tkanim.gif"));
    // If no animation picture is found, the window keeps its current icon.
    if (!animation.isEmpty()) {
        window_.setWindowIcon(QIcon(animation));
        if (QSystemTrayIcon* tray = window_.Tray())
            tray->setIcon(window_.windowIcon());
    }
    if (TFormStatus* status = window_.StatusWindow())
        status->ApplyColours();
}

void MainSkin::Select() {
    TTKApp& app = window_.App();
    const QString remembered = app.Skin;
    TdlgSelectSkin dialog(
        app.folders().home + "Skins", app.Skin,
        [this, &app](const QString& name) {
            app.SetSkin(name);
            Apply();
        },
        [this] { window_.OpenInBrowser(EndpointURL(Endpoint::Skins)); }, &window_);
    // Any result other than Accepted brings back the skin held before the dialog opened and
    // reapplies it, undoing the previews.
    if (window_.Dialogs()(dialog) != QDialog::Accepted) {
        app.SetSkin(remembered);
        Apply();
    }
}
