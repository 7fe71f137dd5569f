#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Modal messages to the user go through this interface: the main window shows message boxes, the
// command-line program prints them, and tests answer them.
enum class MessageKind { Information, Warning, Error, Confirmation };

enum class MessageButton { Ok, Cancel, Yes, No, All, Abort, Retry, Ignore };

class MessageSink {
public:
    virtual ~MessageSink() = default;
    // Shows `text` with the given buttons and returns the one chosen.
    virtual MessageButton show(MessageKind kind, const QString& text,
                               const QList<MessageButton>& buttons) = 0;

    void error(const QString& text) { show(MessageKind::Error, text, {MessageButton::Ok}); }
    void warning(const QString& text) { show(MessageKind::Warning, text, {MessageButton::Ok}); }
    void information(const QString& text) { show(MessageKind::Information, text, {MessageButton::Ok}); }
    bool confirm(const QString& text) {
        return show(MessageKind::Confirmation, text, {MessageButton::Yes, MessageButton::No}) ==
               MessageButton::Yes;
    }
};

QString MessageButtonText(MessageButton button);
QString MessageKindText(MessageKind kind);

// Prints information to the standard output and every other message to the standard error
// stream. Questions take `defaultAnswer` when it is
// one of the offered buttons, otherwise the cautious choice: Cancel, No or Abort when offered, else
// the last button.
class ConsoleMessageSink final : public MessageSink {
public:
    explicit ConsoleMessageSink(MessageButton defaultAnswer = MessageButton::No)
        : defaultAnswer_(defaultAnswer) {}
    MessageButton show(MessageKind kind, const QString& text, const QList<MessageButton>& buttons) override;

private:
    MessageButton defaultAnswer_;
};

// Records every message and answers from a queue of prepared answers (then the first button).
class ScriptedMessageSink final : public MessageSink {
public:
    struct Shown {
        MessageKind kind;
        QString text;
        QList<MessageButton> buttons;
    };
    MessageButton show(MessageKind kind, const QString& text, const QList<MessageButton>& buttons) override;

    void answerNext(MessageButton b) { answers_.append(b); }
    const QList<Shown>& shown() const { return shown_; }
    QStringList texts() const;
    void clear() { shown_.clear(); }

private:
    QList<MessageButton> answers_;
    QList<Shown> shown_;
};
