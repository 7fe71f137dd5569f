/*
 * The constructor creates the request file if it is missing and watches it. Each change runs Read,
 * which watches the file again, reads one name and calls Show. For an item view it writes the
 * ".rows" file, and it writes ".shown" last, so a script waiting on ".shown" finds the rows
 * already on disk.
 */
#include "ui/main/ScriptedViews.h"

#include <QAbstractItemView>
#include <QFile>
#include <QTabWidget>
#include <QTreeView>
#include <QWidget>

ScriptedViews::ScriptedViews(QWidget& window, const QString& requests)
    : QObject(&window), window_(window), requests_(requests) {
    // A file system watcher can only watch a file that exists, so an empty one is created.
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
    // Every tab on the way to it comes to the front; a control takes the focus, also one that is
    // a tab's page by itself (a tree filling its tab).
    bool page = false;
    for (QWidget* w = widget; w && w != &window_; w = w->parentWidget()) {
        // A tab's page sits inside the tab widget's internal stack, so the tab widget is the
        // page's grandparent.
        if (auto* tabs =
                qobject_cast<QTabWidget*>(w->parentWidget() ? w->parentWidget()->parentWidget() : nullptr)) {
            if (const int index = tabs->indexOf(w); index >= 0) {
                tabs->setCurrentIndex(index);
                // page becomes true only when the named widget is itself a tab's page, not merely
                // inside one.
                page = page || w == widget;
            }
        }
    }
    // A page with no focus policy, such as a plain container, is left without focus. Any other
    // widget takes the focus.
    if (!page || widget->focusPolicy() != Qt::NoFocus)
        widget->setFocus();
    return true;
}

namespace {

void AddRows(const QAbstractItemView& view, const QModelIndex& parent, const QString& indent, QStringList& rows) {
    const QAbstractItemModel* model = view.model();
    const auto* tree = qobject_cast<const QTreeView*>(&view);
    // Only column 0 is read. For example, an expanded "A" with child "B" gives "A" then "  B", and
    // a hidden row is skipped along with its children.
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        if (tree && tree->isRowHidden(row, parent))
            continue;
        rows.append(indent + index.data().toString());
        if (tree && tree->isExpanded(index))
            AddRows(view, index, indent + QStringLiteral("  "), rows);
    }
}

} // namespace

QStringList ScriptedViews::ShownRows(const QAbstractItemView& view) {
    QStringList rows;
    if (view.model())
        AddRows(view, view.rootIndex(), QString(), rows);
    return rows;
}

void ScriptedViews::Read() {
    // A file written anew may leave the watch list; it is watched again.
    if (!watcher_.files().contains(requests_))
        watcher_.addPath(requests_);
    QFile file(requests_);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QString name = QString::fromUtf8(file.readAll()).trimmed();
    // An empty or unknown name writes neither file, so a script waiting on ".shown" keeps waiting.
    if (name.isEmpty() || !Show(name))
        return;
    if (const auto* view = window_.findChild<QAbstractItemView*>(name)) {
        QFile rows(requests_ + ".rows");
        if (rows.open(QIODevice::WriteOnly | QIODevice::Truncate))
            for (const QString& row : ShownRows(*view))
                rows.write(row.toUtf8() + '\n');
    } else {
        // Any earlier ".rows" file is removed so that it cannot describe a previous view.
        QFile::remove(requests_ + ".rows");
    }
    QFile shown(requests_ + ".shown");
    if (shown.open(QIODevice::WriteOnly | QIODevice::Truncate))
        shown.write(name.toUtf8() + '\n');
}
