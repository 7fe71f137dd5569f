#pragma once

#include <QString>

// The two browsers the menus offer by name ("Internet Explorer", "Netscape Navigator") stand for
// browser programs found on the PATH. An empty path means none is installed; the item is then
// disabled.
namespace ExternalBrowsers {
enum Kind { InternetExplorer, NetscapeNavigator };
QString Program(Kind kind);
} // namespace ExternalBrowsers
