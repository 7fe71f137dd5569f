/*
 * Opens an address with the desktop's default handler.
 */
#include "ui/shared/DesktopWebLauncher.h"

#include <QDesktopServices>
#include <QUrl>

bool DesktopWebLauncher::open(const QString& address) {
    // Text beginning with '/' is treated as a local file path; anything else is parsed as a URL.
    const QUrl url = address.startsWith('/') ? QUrl::fromLocalFile(address) : QUrl(address);
    return QDesktopServices::openUrl(url);
}
