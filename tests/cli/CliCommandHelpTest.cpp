/*
 * Runs tarvik-cli once for each command and each way of asking for its usage, every run in a fresh
 * home folder that is also its current folder. A run must exit as completed with nothing on the
 * error output, print the command's usage line first and list its options, and leave no task
 * folder and no archive behind. Asking for help about an unknown command must fail as bad input.
 */
#include "CliRunner.h"
#include "support/QtPrinters.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Each option must appear indented by two spaces and followed by a space, as an entry of the
// usage's option list.
struct HelpCase {
    const char* command;
    const char* usage;   // the first line
    QStringList options; // options its usage lists
};

// Asking for a command's usage shows it and does nothing else: no run starts, no archive is
// touched, no daemon waits.
const HelpCase kHelpCases[] = {
    {"get", "Usage: tarvik-cli get URL [OPTIONS]", {"--profile NAME", "--intranet [FOLDER]", "--zip FILE", "--map"}},
    {"run", "Usage: tarvik-cli run TASKFILE [--mode MODE]", {"--mode restart|resume|update|retry|map"}},
    {"report", "Usage: tarvik-cli report TASKFILE", {}},
    {"daemon", "Usage: tarvik-cli daemon", {}},
    {"profiles", "Usage: tarvik-cli profiles", {}},
    {"filetypes", "Usage: tarvik-cli filetypes", {}},
    {"settings", "Usage: tarvik-cli settings [NAME [VALUE]]", {}},
    {"tasks", "Usage: tarvik-cli tasks [CATEGORY | --active]", {"--active"}},
    {"schedule", "Usage: tarvik-cli schedule TASK KIND ...", {"--at", "--every", "--daily", "--weekly"}},
    {"zip", "Usage: tarvik-cli zip list|add|extract|delete ARCHIVE ...",
     {"--recurse", "--no-paths", "--freshen", "--update", "--level 0-9", "--overwrite"}},
    {"version", "Usage: tarvik-cli version", {}},
    {"help", "Usage: tarvik-cli help [COMMAND]", {}},
};

TEST(CliCommandHelp, EveryCommandShowsItsUsageAndDoesNothingElse) {
    for (const HelpCase& c : kHelpCases) {
        // The way it is asked for: after the command, among its arguments, or through help.
        const QList<QStringList> asks = {{c.command, "--help"},
                                         {c.command, "-h"},
                                         {c.command, "x.zip", "--help"},
                                         {"help", c.command}};
        for (const QStringList& args : asks) {
            QTemporaryDir home;
            // The working folder is the home, so a zip command that ran anyway would create x.zip
            // exactly where the check below looks.
            const CliResult r = RunTarvikCli(home.path(), args, home.path());
            const std::string label = args.join(' ').toStdString();
            EXPECT_EQ(r.exitCode, kCompleted) << label << "\n" << r.err.toStdString();
            EXPECT_EQ(r.err, "") << label;
            EXPECT_TRUE(r.out.startsWith(QLatin1String(c.usage) + "\n")) << label << "\n" << r.out.toStdString();
            for (const QString& option : c.options)
                EXPECT_TRUE(r.out.contains("  " + option + " ")) << label << ": " << option.toStdString();
            EXPECT_FALSE(QDir(home.path() + "/Tasks/General").exists()) << label;
            EXPECT_FALSE(QFileInfo::exists(home.path() + "/x.zip")) << label;
        }
    }
}

TEST(CliCommandHelp, HelpForAnUnknownCommandIsBadInput) {
    QTemporaryDir home;
    const CliResult r = RunTarvikCli(home.path(), {"help", "frobnicate"});
    EXPECT_EQ(r.exitCode, kBadInput);
    EXPECT_TRUE(r.err.contains("unknown command: frobnicate"));
}

} // namespace
