#pragma once

#include <QDialog>
#include <functional>

// Shows a modal dialog and returns its result. Windows open their dialogs through one of these,
// so that tests can fill the dialog and accept or reject it without a nested event loop.
using DialogExec = std::function<int(QDialog&)>;

inline DialogExec ModalDialogExec() {
    return [](QDialog& dialog) { return dialog.exec(); };
}
