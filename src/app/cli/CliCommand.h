#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>

class EngineContext;

namespace tarvik::cli {

// What a command gets: its arguments (without the command's name), the engine, and the streams.
struct CliCall {
    QStringList args;
    EngineContext& engine;
    QTextStream& out;
    QTextStream& err;
};

// The program's exit statuses, listed by "help" and the README. A run's status says how it ended;
// the other commands use 0, 1 and 2.
enum CliExitStatus : int {
    kExitCompleted = 0,     // done; a run completed with every item copied
    kExitFailed = 1,        // the command could not do its work (an archive or file it could not use)
    kExitBadInput = 2,      // unknown command or option, a bad value, an address that is refused
    kExitFailedItems = 3,   // a run completed, but some pages or resources were not found
    kExitNothingCopied = 4, // a run completed without a copy: its start page failed
    kExitStopped = 5,       // a run ended without completing (interrupted, or its archive not written)
};

// An option of a command, as its usage, the manual page and the shell completion show it.
struct CliOption {
    const char* name;  // "--profile"
    const char* value; // what follows it ("NAME"), empty for a switch
    const char* text;
};

struct CliCommand {
    const char* name;
    const char* synopsis; // arguments, shown after the name in the help text
    const char* summary;
    int (*run)(CliCall& call);
    QList<CliOption> options = {};
    // Further usage lines and notes that "COMMAND --help" shows after the options.
    const char* notes = "";
};

// Every command of the program, in the order the help text lists them.
const QList<CliCommand>& CliCommands();
const CliCommand* FindCliCommand(const QString& name);

// "tarvik-cli help": every command, the options of get and the exit statuses.
void PrintUsage(QTextStream& out);
// "tarvik-cli COMMAND --help": the command's usage, its options and notes.
void PrintCommandUsage(QTextStream& out, const CliCommand& command);
// True when the arguments ask for the command's usage ("--help" or "-h").
bool AsksForHelp(const QStringList& args);

// The hidden command the shell completion calls ("__complete WHAT"): prints the words that may
// follow, one a line, without installing or changing anything in the home folder.
int RunCompleteCommand(const QStringList& args, QTextStream& out);

// Commands of the settings and documents.
int RunProfilesCommand(CliCall& call);
int RunFileTypesCommand(CliCall& call);
int RunSettingsCommand(CliCall& call);

// Commands of the task list and schedules.
int RunTasksCommand(CliCall& call);
int RunScheduleCommand(CliCall& call);

// Archives: list, add, extract and delete entries.
int RunZipCommand(CliCall& call);

} // namespace tarvik::cli
