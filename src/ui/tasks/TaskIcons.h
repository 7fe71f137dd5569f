#pragma once

#include <QIcon>

// The pictures of the task list, drawn here so that they look the same on every desktop.
namespace TaskIcons {
// The row's state icon: 0 run (a green arrow), 1 stop (a red square), 2 scheduled (a clock).
QIcon StateIcon(int icon);
// The page list's marker of the task editor's current page.
QIcon PageMarker();
} // namespace TaskIcons
