/*
 * Gives the enum values their display words and implements two MessageSink back ends.
 * ConsoleMessageSink chooses an answer without asking and prints the message to standard output or
 * standard error. ScriptedMessageSink records each message and hands out queued answers in the
 * order they were added.
 */
#include "platform/MessageSink.h"

#include <QTextStream>

QString MessageButtonText(MessageButton button) {
    switch (button) {
    case MessageButton::Ok:
        return QStringLiteral("OK");
    case MessageButton::Cancel:
        return QStringLiteral("Cancel");
    case MessageButton::Yes:
        return QStringLiteral("Yes");
    case MessageButton::No:
        return QStringLiteral("No");
    case MessageButton::All:
        return QStringLiteral("All");
    case MessageButton::Abort:
        return QStringLiteral("Abort");
    case MessageButton::Retry:
        return QStringLiteral("Retry");
    case MessageButton::Ignore:
        return QStringLiteral("Ignore");
    }
    return QString();
}

QString MessageKindText(MessageKind kind) {
    switch (kind) {
    case MessageKind::Information:
        return QStringLiteral("Information");
    case MessageKind::Warning:
        return QStringLiteral("Warning");
    case MessageKind::Error:
        return QStringLiteral("Error");
    case MessageKind::Confirmation:
        return QStringLiteral("Confirm");
    }
    return QString();
}

MessageButton ConsoleMessageSink::show(MessageKind kind, const QString& text,
                                       const QList<MessageButton>& buttons) {
    // With no buttons offered, the answer is Ok.
    MessageButton answer = MessageButton::Ok;
    if (!buttons.isEmpty()) {
        // Without the given answer on offer, the one that changes least; the last button is not
        // always that ("All" ends the replace question).
        answer = buttons.back();
        for (MessageButton cautious : {MessageButton::Cancel, MessageButton::No, MessageButton::Abort}) {
            if (buttons.contains(cautious)) {
                answer = cautious;
                break;
            }
        }
        // Examples: buttons {Yes, No, All} with default No give No. {Yes, No} with default Yes
        // give Yes. {Ok} with default No gives Ok, since no cautious button is offered and Ok is
        // the last one.
        if (buttons.contains(defaultAnswer_))
            answer = defaultAnswer_;
    }
    // Information is the program's output; warnings, errors and questions are said on the side.
    if (kind == MessageKind::Information) {
        // Information returns the chosen answer without printing it.
        QTextStream out(stdout);
        out << text << "\n";
        out.flush();
        return answer;
    }
    QTextStream err(stderr);
    err << MessageKindText(kind) << ": " << text;
    // The answer is shown only when there was a choice, as in "Confirm: Replace? [No]". A
    // single-button message prints plain.
    if (buttons.size() > 1)
        err << " [" << MessageButtonText(answer) << "]";
    err << "\n";
    err.flush();
    return answer;
}

MessageButton ScriptedMessageSink::show(MessageKind kind, const QString& text,
                                        const QList<MessageButton>& buttons) {
    shown_.append({kind, text, buttons});
    // Each queued answer is used once, in order, even when it is not among the offered buttons.
    if (!answers_.isEmpty())
        return answers_.takeFirst();
    // The first button, so confirm() answers Yes once the queue is empty.
    return buttons.isEmpty() ? MessageButton::Ok : buttons.front();
}

QStringList ScriptedMessageSink::texts() const {
    QStringList list;
    for (const Shown& s : shown_)
        list.append(s.text);
    return list;
}
