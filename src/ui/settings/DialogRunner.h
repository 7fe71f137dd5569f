#pragma once

#include <QDialog>
#include <functional>

// Shows a prepared dialog modally and returns its result. Windows that open dialogs take one so
// tests can answer the dialog without a nested event loop.
using DialogRunner = std::function<int(QDialog&)>;

inline DialogRunner ModalDialogRunner() {
    return [](QDialog& dialog) { return dialog.exec(); };
}
