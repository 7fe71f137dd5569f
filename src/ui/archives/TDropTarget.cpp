/*
 * Makes a widget take drops by filtering its drag events. Enter and move events go through Moved,
 * which records the key state and the offered actions, and accepts only data that ItemsOf can turn
 * into items. A drop stores the items and passes them to the drop callback, together with the keys
 * recorded at the last move. The filter is installed on construction and removed in the
 * destructor, and as the widget's child the target is deleted with it.
 */
#include "ui/archives/TDropTarget.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

TDropTarget::TDropTarget(QWidget* window, int formats, DropCallback onDrop, DragOverCallback onDragOver)
    : QObject(window), window_(window), formats_(formats), onDrop_(std::move(onDrop)),
      onDragOver_(std::move(onDragOver)) {
    window_->setAcceptDrops(true);
    window_->installEventFilter(this);
}

TDropTarget::~TDropTarget() {
    window_->removeEventFilter(this);
}

QStringList TDropTarget::ItemsOf(const QMimeData& data) const {
    // A file manager's list of files comes with the paths as text too: a list whose every item is
    // a local file is taken as files. A link from a browser is a text.
    QStringList files;
    if (data.hasUrls()) {
        for (const QUrl& url : data.urls()) {
            if (!url.isLocalFile()) {
                files.clear();
                break;
            }
            files.append(url.toLocalFile());
        }
    }
    if ((formats_ & Files) && !files.isEmpty())
        return files;
    if (formats_ & Text) {
        if (data.hasText() && !data.text().isEmpty())
            return {data.text()};
        // Without plain text the first URL is used, as its string, for data that carries only a
        // URL list.
        if (data.hasUrls() && !data.urls().isEmpty())
            return {data.urls().first().toString()};
    }
    return {};
}

void TDropTarget::Moved(QDropEvent* event) {
    keys_ = TDropKeyState{event->modifiers(), event->buttons()};
    // The offered actions are worked out before the items are checked, so Offered() reflects the
    // last move even when that move was refused.
    offered_ = keys_.modifiers == Qt::ShiftModifier ? (Qt::MoveAction | Qt::LinkAction)
                                                    : (Qt::CopyAction | Qt::LinkAction);
    if (ItemsOf(*event->mimeData()).isEmpty()) {
        event->ignore();
        return;
    }
    event->setDropAction(keys_.modifiers == Qt::ShiftModifier ? Qt::MoveAction : Qt::CopyAction);
    event->accept();
    if (onDragOver_)
        onDragOver_(event->position().toPoint());
}

bool TDropTarget::eventFilter(QObject* watched, QEvent* event) {
    if (watched != window_)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
        Moved(static_cast<QDropEvent*>(event));
        // Returning true consumes the event, so the widget's own drag handlers never see it.
        return true;
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        items_ = ItemsOf(*drop->mimeData());
        if (items_.isEmpty()) {
            drop->ignore();
            return true;
        }
        // A drop always reports a copy, whatever was offered during the move.
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        if (onDrop_)
            onDrop_(items_, keys_, drop->position().toPoint());
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}
