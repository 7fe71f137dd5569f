/*
 * Reads and writes the main window's position and size as four text values under the FormTarvik
 * key. Restore parses all four before touching the window, so one bad value leaves it where it
 * was.
 */
#include "ui/main/WindowPlacement.h"

#include "engine/documents/RegistryKeys.h"
#include "platform/MessageSink.h"
#include "platform/RegistryValues.h"

#include <QWidget>

bool WindowPlacement::Restore(QWidget& window, const RegistryStore& store, MessageSink& messages) {
    const char* names[] = {"Left", "Top", "Width", "Height"};
    const char* defaults[] = {"0", "0", "640", "480"};
    int v[4];
    for (int i = 0; i < 4; ++i) {
        const QString text = ReadRegValue(store, kRegFormTarvikKey, names[i], defaults[i]);
        bool ok = false;
        // Surrounding spaces are allowed, so " 120 " gives 120, while "12px" fails.
        v[i] = text.trimmed().toInt(&ok);
        if (!ok) {
            messages.error(QStringLiteral("'%1' is not a valid integer value").arg(text));
            return false;
        }
    }
    window.move(v[0], v[1]);
    window.resize(v[2], v[3]);
    return true;
}

void WindowPlacement::Save(const QWidget& window, RegistryStore& store) {
    if (window.windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))
        return;
    // Left and Top come from the frame, which is what move() places. Width and Height are the
    // inner size that resize() sets.
    const QRect frame = window.frameGeometry();
    WriteRegValue(store, kRegFormTarvikKey, "Left", QString::number(frame.left()));
    WriteRegValue(store, kRegFormTarvikKey, "Top", QString::number(frame.top()));
    WriteRegValue(store, kRegFormTarvikKey, "Width", QString::number(window.width()));
    WriteRegValue(store, kRegFormTarvikKey, "Height", QString::number(window.height()));
}
