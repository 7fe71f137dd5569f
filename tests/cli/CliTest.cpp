/*
 * Runs the command-line program as a separate process with a new temporary home folder in each
 * test. The first test checks that help lists the commands, and that an empty or unknown command
 * fails with a message. The second test checks that first use installs default data, and that
 * settings stay set between runs. It also checks that a value of the wrong type is refused and
 * leaves the stored value as it was.
 */
#include "CliRunner.h"
#include "support/QtPrinters.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Runs the command-line program with its own home folder.
CliResult RunCli(const QString& home, const QStringList& args) {
    return RunTarvikCli(home, args);
}

} // namespace

TEST(Cli, HelpListsTheCommandsAndBadInputFails) {
    QTemporaryDir home;
    const CliResult help = RunCli(home.path(), {"--help"});
    EXPECT_EQ(help.exitCode, 0);
    // Each command name must follow two spaces. A name that only turns up somewhere in running
    // text does not pass this check.
    for (const char* command : {"help", "version", "profiles", "filetypes", "settings"})
        EXPECT_TRUE(help.out.contains(QString("  ") + command)) << command;

    const CliResult none = RunCli(home.path(), {});
    EXPECT_NE(none.exitCode, 0);
    EXPECT_TRUE(none.err.contains("Usage:"));

    const CliResult bad = RunCli(home.path(), {"frobnicate"});
    EXPECT_NE(bad.exitCode, 0);
    EXPECT_TRUE(bad.err.contains("unknown command: frobnicate"));
}

TEST(Cli, InstallsOnFirstUseAndKeepsSettings) {
    QTemporaryDir home;
    const CliResult profiles = RunCli(home.path(), {"profiles"});
    EXPECT_EQ(profiles.exitCode, 0);
    EXPECT_TRUE(profiles.out.split('\n').contains("Whole Site"));
    EXPECT_TRUE(QDir(home.path() + "/Skins/Default").exists());

    const CliResult types = RunCli(home.path(), {"filetypes"});
    EXPECT_TRUE(types.out.startsWith("HTML\t.htm;"));

    EXPECT_EQ(RunCli(home.path(), {"settings", "Connections", "4"}).exitCode, 0);
    EXPECT_EQ(RunCli(home.path(), {"settings", "Connections"}).out, "Connections=4\n");
    EXPECT_EQ(RunCli(home.path(), {"settings", "Temp Folder", home.path() + "/t"}).exitCode, 0);
    // Reading the setting back shows that the program stores the folder with "Tarvik/" added. The
    // test expects that stored form, not the path it passed in.
    EXPECT_EQ(RunCli(home.path(), {"settings", "Temp Folder"}).out,
              "Temp Folder=" + home.path() + "/t/Tarvik/\n");
    // "many" is not a number. The read that follows shows the refused value did not overwrite the
    // stored 4.
    const CliResult wrongType = RunCli(home.path(), {"settings", "Connections", "many"});
    EXPECT_NE(wrongType.exitCode, 0);
    EXPECT_EQ(RunCli(home.path(), {"settings", "Connections"}).out, "Connections=4\n");
}
