#pragma once

class MessageSink;
class QWidget;
class RegistryStore;

// The main window's left, top, width and height, kept as decimal texts under the settings'
// "FormTarvik" key.
class WindowPlacement {
public:
    // Applies the stored placement (defaults 0, 0, 640, 480). A value that is not a whole number
    // is reported as an invalid integer value and false returned: the caller skips the rest of
    // its start-up steps.
    static bool Restore(QWidget& window, const RegistryStore& store, MessageSink& messages);
    // Stores the placement of a window in its normal state; a minimised or maximised window
    // leaves the stored values as they are.
    static void Save(const QWidget& window, RegistryStore& store);
};
