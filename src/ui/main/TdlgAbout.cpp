/*
 * Builds the About box in code as a vertical stack: a heading with the program version, a wrapped
 * description label and a single OK button that accepts the dialog.
 */
#include "ui/main/TdlgAbout.h"

#include "engine/documents/RegistryKeys.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

TdlgAbout::TdlgAbout(QWidget* parent) : QDialog(parent) {
    setObjectName("dlgAbout");
    setWindowTitle(QStringLiteral("About Tarvik"));
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("<h2>Tarvik %1</h2>").arg(QLatin1String(kProgramVersion)), this);
    title->setObjectName("lblTitle");
    auto* text = new QLabel(
        QStringLiteral("An offline browser: copies web sites for browsing without a connection, into a "
                       "Personal Intranet folder or a zip archive.<br><br>"
                       "Licensed under the GNU General Public License, version 3 or later.<br>"
                       "Tool bar pictures: the Adwaita icon theme by the GNOME Project (CC-BY-SA 3.0 or LGPL 3)."),
        this);
    text->setObjectName("lblText");
    text->setWordWrap(true);
    // Without a minimum width, the word-wrapped label could be laid out as a tall, narrow column.
    text->setMinimumWidth(360);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->setObjectName("btnOK");
    // OK is the only button, so only `accepted` is wired. Closing from the title bar rejects
    // through QDialog itself.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(title);
    layout->addWidget(text);
    layout->addWidget(buttons);
}
