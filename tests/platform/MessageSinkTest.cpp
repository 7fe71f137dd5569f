/*
 * Checks the two message sinks: a scripted one that replays queued answers and records every
 * message it is shown, and a console one that picks an answer without asking and prints the
 * question to standard error. StderrCapture redirects standard error into a temporary file for its
 * lifetime, so the console sink's printed text can be compared with what the test expects.
 */
#include "platform/MessageSink.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using B = MessageButton;

// Sends the standard error stream to a file while it lives.
class StderrCapture {
public:
    // Flushing before the redirect sends text already buffered for standard error to the old
    // target, not into the capture file.
    StderrCapture() {
        file_ = std::tmpfile();
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        ::dup2(::fileno(file_), STDERR_FILENO);
    }
    // Also restores standard error when a failed assertion leaves the test early and finish() was
    // never called.
    ~StderrCapture() { finish(); }
    // Restores the saved descriptor, then reads back everything written. Setting saved_ to -1
    // makes later calls, including the one from the destructor, return the text already read
    // without touching the descriptors again.
    QByteArray finish() {
        if (saved_ < 0)
            return text_;
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
        saved_ = -1;
        std::rewind(file_);
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, file_)) > 0)
            text_.append(buf, qsizetype(n));
        std::fclose(file_);
        return text_;
    }

private:
    std::FILE* file_ = nullptr;
    int saved_ = -1;
    QByteArray text_;
};

// Queued answers are used one per call, whatever the call. Once the queue is empty, the first
// offered button is returned, and an empty button list yields Ok. confirm() offers Yes and No, so
// No gives false and the fallback Yes gives true.
TEST(ScriptedMessageSink, AnswersInOrderThenTheFirstButton) {
    ScriptedMessageSink sink;
    sink.answerNext(B::No);
    sink.answerNext(B::Cancel);
    sink.answerNext(B::All);
    EXPECT_FALSE(sink.confirm("Delete task?"));
    EXPECT_EQ(sink.show(MessageKind::Information, "Replace?", {B::Yes, B::No, B::Cancel, B::All}), B::Cancel);
    EXPECT_EQ(sink.show(MessageKind::Information, "Replace?", {B::Yes, B::No, B::Cancel, B::All}), B::All);
    // Out of answers: the first button.
    EXPECT_TRUE(sink.confirm("Again?"));
    sink.error("Unable to create directory");
    EXPECT_EQ(sink.show(MessageKind::Warning, "none", {}), B::Ok);

    // error() is recorded like any other call, so all six calls appear, with Ok as the only button
    // of the error.
    ASSERT_EQ(sink.shown().size(), 6);
    EXPECT_EQ(sink.texts(), QStringList({"Delete task?", "Replace?", "Replace?", "Again?",
                                         "Unable to create directory", "none"}));
    EXPECT_EQ(sink.shown()[0].kind, MessageKind::Confirmation);
    EXPECT_EQ(sink.shown()[0].buttons, QList<B>({B::Yes, B::No}));
    EXPECT_EQ(sink.shown()[4].kind, MessageKind::Error);
    EXPECT_EQ(sink.shown()[4].buttons, QList<B>({B::Ok}));
    sink.clear();
    EXPECT_TRUE(sink.shown().isEmpty());
}

TEST(ScriptedMessageSink, HelpersUseTheirKinds) {
    ScriptedMessageSink sink;
    sink.warning("w");
    sink.information("i");
    ASSERT_EQ(sink.shown().size(), 2);
    EXPECT_EQ(sink.shown()[0].kind, MessageKind::Warning);
    EXPECT_EQ(sink.shown()[1].kind, MessageKind::Information);
}

// The default answer is returned only when it is offered. Otherwise the most cautious button is
// chosen: Cancel when present, else No or Abort, else the only button. Each case traces this rule.
TEST(ConsoleMessageSink, TakesTheCautiousAnswer) {
    struct Case {
        B defaultAnswer;
        QList<B> buttons;
        B expected;
    } cases[] = {
        {B::No, {B::Yes, B::No}, B::No},
        {B::No, {B::Ok}, B::Ok},
        {B::No, {B::Ok, B::Cancel}, B::Cancel},
        {B::No, {B::Yes, B::No, B::Cancel}, B::No},
        {B::No, {B::Yes, B::No, B::Cancel, B::All}, B::No},
        {B::Yes, {B::Yes, B::No}, B::Yes},                      // an answer asked for on the command line
        {B::Yes, {B::Ok, B::Cancel}, B::Cancel},                // not offered: the cautious one
        {B::Ok, {B::Yes, B::No, B::Cancel, B::All}, B::Cancel}, // never "All" or "Yes" by accident
        {B::Ok, {B::Abort, B::Retry, B::Ignore}, B::Abort},
        {B::All, {B::Yes, B::No, B::Cancel, B::All}, B::All},
        {B::No, {}, B::Ok},
    };
    StderrCapture capture;
    for (const Case& c : cases) {
        SCOPED_TRACE(MessageButtonText(c.defaultAnswer).toStdString() + " of " +
                     std::to_string(c.buttons.size()));
        ConsoleMessageSink sink(c.defaultAnswer);
        EXPECT_EQ(sink.show(MessageKind::Confirmation, "question", c.buttons), c.expected);
    }
    // A default-built sink answers No, which is also printed in brackets after the question.
    ConsoleMessageSink sink;
    EXPECT_FALSE(sink.confirm("Stop the running task?"));
    sink.error("Unable to create directory");
    const QByteArray printed = capture.finish();
    EXPECT_TRUE(printed.contains("Confirm: Stop the running task? [No]\n")) << printed.constData();
    EXPECT_TRUE(printed.endsWith("Error: Unable to create directory\n")) << printed.constData();
}

} // namespace
