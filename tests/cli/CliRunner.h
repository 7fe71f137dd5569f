#pragma once

#include <QDir>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

// The exit statuses "tarvik-cli help" lists.
constexpr int kCompleted = 0;
constexpr int kFailed = 1;
constexpr int kBadInput = 2;
constexpr int kCompletedWithFailedItems = 3;
constexpr int kNothingCopied = 4;
constexpr int kStopped = 5;

struct CliResult {
    int exitCode;
    QString out;
    QString err;
};

// Starts the command-line program with a home folder of its own; its temporary files (archive
// runs, reports) go to a folder inside that home. `workDir`, when given, is its current folder.
inline void StartTarvikCli(QProcess& p, const QString& home, const QStringList& args,
                           const QString& workDir = QString()) {
    QDir().mkpath(home + "/tmp");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TARVIK_HOME", home);
    env.insert("TMPDIR", home + "/tmp");
    p.setProcessEnvironment(env);
    if (!workDir.isEmpty())
        p.setWorkingDirectory(workDir);
    p.start(QStringLiteral(TARVIK_BINARY_DIR) + "/tarvik-cli", args);
    EXPECT_TRUE(p.waitForStarted());
}

// Runs it to its end.
inline CliResult RunTarvikCli(const QString& home, const QStringList& args,
                              const QString& workDir = QString()) {
    QProcess p;
    StartTarvikCli(p, home, args, workDir);
    EXPECT_TRUE(p.waitForFinished(120000));
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}
