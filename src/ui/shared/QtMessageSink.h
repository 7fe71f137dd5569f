#pragma once

#include "platform/MessageSink.h"

class QWidget;

// Messages as modal message boxes over the main window.
class QtMessageSink final : public MessageSink {
public:
    void setParentWidget(QWidget* parent) { parent_ = parent; }
    MessageButton show(MessageKind kind, const QString& text, const QList<MessageButton>& buttons) override;

private:
    QWidget* parent_ = nullptr;
};
