#pragma once

#include "platform/MessageSink.h"

#include <QObject>

// Carries messages raised on a transfer thread over to the thread this object lives on (the
// user-interface thread) and waits there until the box is closed; a message raised on that
// thread itself goes straight through.
class UiThreadMessageSink final : public QObject, public MessageSink {
    Q_OBJECT
public:
    // `target` shows the boxes (none: every message is answered with its first button).
    explicit UiThreadMessageSink(MessageSink* target, QObject* parent = nullptr)
        : QObject(parent), target_(target) {}

    MessageButton show(MessageKind kind, const QString& text, const QList<MessageButton>& buttons) override;

private:
    MessageSink* target_;
};
