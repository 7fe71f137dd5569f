/*
 * Hands each message to the target on the sink's own thread and returns the button pressed, or the
 * first button when there is no target.
 */
#include "engine/transfer/UiThreadMessageSink.h"

#include <QThread>

MessageButton UiThreadMessageSink::show(MessageKind kind, const QString& text,
                                        const QList<MessageButton>& buttons) {
    const MessageButton first = buttons.isEmpty() ? MessageButton::Ok : buttons.first();
    if (!target_)
        return first;
    // On the sink's own thread the call goes straight through, since a blocking queued call to
    // one's own thread would deadlock.
    if (QThread::currentThread() == thread())
        return target_->show(kind, text, buttons);
    MessageButton answer = first;
    QMetaObject::invokeMethod(
        this, [&] { answer = target_->show(kind, text, buttons); }, Qt::BlockingQueuedConnection);
    return answer;
}
