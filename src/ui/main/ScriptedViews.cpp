#include "ui/main/ScriptedViews.h"

#include <QFile>
#include <QTabWidget>
#include <QWidget>

ScriptedViews::ScriptedViews(QWidget& window, const QString& requests)
    : QObject(&window), window_(window), requests_(requests) {
    if (!QFile::exists(requests_)) {
        QFile file(requests_);
        file.open(QIODevice::WriteOnly);
    }
    watcher_.addPath(requests_);
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, [this] { Read(); });
}

bool ScriptedViews::Show(const QString& name) {
    QWidget* widget = window_.findChild<QWidget*>(name);
    if (!widget)
        return false;
    // Every tab on the way to it comes to the front; a control inside a page takes the focus.
    bool page = false;
    for (QWidget* w = widget; w && w != &window_; w = w->parentWidget()) {
        if (auto* tabs =
                qobject_cast<QTabWidget*>(w->parentWidget() ? w->parentWidget()->parentWidget() : nullptr)) {
            if (const int index = tabs->indexOf(w); index >= 0) {
                tabs->setCurrentIndex(index);
                page = page || w == widget;
            }
        }
    }
    if (!page)
        widget->setFocus();
    return true;
}

void ScriptedViews::Read() {
    // A file written anew may leave the watch list; it is watched again.
    if (!watcher_.files().contains(requests_))
        watcher_.addPath(requests_);
    QFile file(requests_);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QString name = QString::fromUtf8(file.readAll()).trimmed();
    if (name.isEmpty() || !Show(name))
        return;
    QFile shown(requests_ + ".shown");
    if (shown.open(QIODevice::WriteOnly | QIODevice::Truncate))
        shown.write(name.toUtf8() + '\n');
}
