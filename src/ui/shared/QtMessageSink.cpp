/*
 * Shows a MessageSink message as a modal QMessageBox and maps the standard button clicked back to
 * the caller's MessageButton.
 */
#include "ui/shared/QtMessageSink.h"

#include <QApplication>
#include <QMessageBox>

namespace {

// Each MessageButton maps to one standard button, with All shown as Yes to All; an out-of-range
// value becomes Ok.
QMessageBox::StandardButton ToStandard(MessageButton b) {
    switch (b) {
    case MessageButton::Ok:
        return QMessageBox::Ok;
    case MessageButton::Cancel:
        return QMessageBox::Cancel;
    case MessageButton::Yes:
        return QMessageBox::Yes;
    case MessageButton::No:
        return QMessageBox::No;
    case MessageButton::All:
        return QMessageBox::YesToAll;
    case MessageButton::Abort:
        return QMessageBox::Abort;
    case MessageButton::Retry:
        return QMessageBox::Retry;
    case MessageButton::Ignore:
        return QMessageBox::Ignore;
    }
    return QMessageBox::Ok;
}

} // namespace

MessageButton QtMessageSink::show(MessageKind kind, const QString& text, const QList<MessageButton>& buttons) {
    // Without a set parent, the box is placed over whatever window is active.
    QMessageBox box(parent_ ? parent_ : QApplication::activeWindow());
    switch (kind) {
    case MessageKind::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case MessageKind::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case MessageKind::Error:
        box.setIcon(QMessageBox::Critical);
        break;
    case MessageKind::Confirmation:
        box.setIcon(QMessageBox::Question);
        break;
    }
    box.setWindowTitle(QApplication::applicationName());
    box.setText(text);
    // The requested buttons are combined into one set; an empty list shows Ok alone.
    QMessageBox::StandardButtons set;
    for (MessageButton b : buttons)
        set |= ToStandard(b);
    box.setStandardButtons(set ? set : QMessageBox::Ok);
    const int chosen = box.exec();
    // The clicked standard button is matched back to the requested button.
    for (MessageButton b : buttons)
        if (ToStandard(b) == chosen)
            return b;
    // If no button matches, the last requested button is returned, or Ok when none was requested.
    return buttons.isEmpty() ? MessageButton::Ok : buttons.back();
}
