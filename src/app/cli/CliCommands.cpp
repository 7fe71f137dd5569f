/*
 * Holds the table of the command-line program's commands and builds the help text from it.
 * CliCommands builds the table once, as a function-local static, in the order the help lists it.
 * FindCliCommand looks names up in that table, and AsksForHelp spots a request for help.
 * PrintUsage and PrintCommandUsage print the names, synopses, options and notes stored in the
 * entries. The exit statuses are the one part written out by hand rather than taken from the
 * table.
 */
#include "app/cli/CliCommand.h"

#include "app/cli/CliRunCommands.h"

namespace tarvik::cli {

namespace {

// Joins the name and the synopsis, adding a space only when the synopsis is not empty. For
// example, "get" and "URL [OPTIONS]" give "get URL [OPTIONS]", while "version" with "" stays
// "version".
QString Head(const CliCommand& c) {
    return QString::fromLatin1(c.name) + (*c.synopsis ? " " + QString::fromLatin1(c.synopsis) : "");
}

void PrintOptions(QTextStream& out, const QList<CliOption>& options) {
    for (const CliOption& o : options) {
        // A head is the option's name and its value, such as "--profile NAME", or the name alone
        // for a switch. leftJustified pads to 30 columns but does not cut a longer head. "--weekly
        // Mon,Tue,... HH:MM[:SS]" is 31 characters, so its text starts one column further right.
        const QString head = QString::fromLatin1(o.name) + (*o.value ? " " + QString::fromLatin1(o.value) : "");
        out << "  " << head.leftJustified(30) << " " << o.text << "\n";
    }
}

// These numbers repeat CliExitStatus by hand, so a change to that enum needs the same change here.
void PrintExitStatuses(QTextStream& out) {
    out << "Exit statuses:\n"
           "  0  done; a run (get, run) completed with every item copied\n"
           "  1  the command could not do its work (an archive or file it could not use)\n"
           "  2  bad input: an unknown command or option, a bad value, a refused address\n"
           "  3  the run completed, but some pages or resources were not found\n"
           "  4  the run copied nothing: its start page failed (a line says how)\n"
           "  5  the run was stopped or ended without completing (Ctrl-C, an archive not written)\n";
}

} // namespace

const QList<CliCommand>& CliCommands() {
    // The table is built on the first call only. Later calls return the same list. "help" and
    // "version" have no run function: RunCli answers those names itself, and its dispatch loop
    // skips entries whose run is null. Entries that give no options or notes get the member
    // defaults: an empty list and "".
    static const QList<CliCommand> commands = {
        {"help", "[COMMAND]", "show this text, or the usage of one command", nullptr},
        {"version", "", "show the program's version", nullptr},
        {"get", "URL [OPTIONS]", "copy a site now", RunGetCommand,
         {{"--profile", "NAME", "a named profile (default: Whole Site)"},
          {"--intranet", "[FOLDER]", "copy into a folder (default: the Personal Intranet)"},
          {"--zip", "FILE", "pack the copy into this archive"},
          {"--connections", "N", "connections for this run only (1-16)"},
          {"--priority", "N", "balance for this run only (0 pages first - 10 media first)"},
          {"--map", "", "map the site: pages fetched, resources only listed"},
          {"--fast", "", "fast protocol for this run: HTTP/1.1, kept connections, one GET per item, gzip"},
          {"--category", "NAME", "the task's category (default: the last one used)"},
          {"--depth", "N", "levels below the start page (-1: all)"},
          {"--pages", "dir|site|anywhere", "where pages may lie"},
          {"--resources", "dir|site|anywhere", "where other files may lie"},
          {"--aggressive", "0|1|2", "links in scripts (1) or in every quoted text (2) too"},
          {"--include", "RULE", "an address rule to include ([AL], [PL] or [RL] and words)"},
          {"--exclude", "RULE", "an address rule to exclude (as --include)"},
          {"--types", ".htm,.gif,...", "the file types to fetch (default: all)"},
          {"--https", "", "allow secure sites (https) for this run"}},
         "Profile settings given here make a profile of the task's own, \"Custom\".\n"
         "An address without a scheme (example.com) is completed to http://example.com/.\n"
         "Ctrl-C stops a run; \"run TASKFILE --mode resume\" goes on with it.\n"},
        {"run", "TASKFILE [--mode MODE]", "run a task: restart, resume, update, retry or map", RunRunCommand,
         {{"--mode", "restart|resume|update|retry|map",
           "how to run it (default: resume when it ran before, else restart)"},
          {"--https", "", "allow secure sites (https) for this run"},
          {"--fast", "", "fast protocol for this run (as for get)"}},
         "Ctrl-C stops a run; \"run TASKFILE --mode resume\" goes on with it.\n"},
        {"report", "TASKFILE", "write the error report of a task and print its path", RunReportCommand},
        {"daemon", "", "run scheduled tasks as they fall due until interrupted", RunDaemonCommand},
        {"profiles", "", "list the named profiles", RunProfilesCommand},
        {"filetypes", "", "list the file type groups", RunFileTypesCommand},
        {"settings", "[NAME [VALUE]]", "show the settings, or show or change one", RunSettingsCommand},
        {"tasks", "[CATEGORY | --active]", "list the tasks of a category or the active tasks",
         RunTasksCommand, {{"--active", "", "the active tasks instead of a category's"}}},
        {"schedule", "TASK KIND ...", "schedule a task (--at, --every, --daily, --weekly)",
         RunScheduleCommand,
         {{"--at", "YYYY-MM-DD HH:MM[:SS]", "once, at that moment"},
          {"--every", "HOURS MINUTES", "at an interval"},
          {"--daily", "HH:MM[:SS]", "every day at that time"},
          {"--weekly", "Mon,Tue,... HH:MM[:SS]", "on those days at that time"}},
         "TASK is NAME (in the last category), CATEGORY/NAME or a task file.\n"},
        {"zip", "list|add|extract|delete ARCHIVE ...", "list, add, extract or delete archive entries",
         RunZipCommand,
         {{"--recurse", "", "add: the files of sub-folders too"},
          {"--no-paths", "", "add, extract: without the folder names"},
          {"--freshen", "", "add: only entries already in the archive, when newer"},
          {"--update", "", "add: new files, and entries whose file is newer"},
          {"--level", "0-9", "add: the compression level (default 6)"},
          {"--overwrite", "", "extract: replace existing files"}},
         "Usage: tarvik-cli zip list ARCHIVE [NAME...]\n"
         "       tarvik-cli zip add ARCHIVE FILE... [--recurse] [--no-paths] [--freshen | --update]"
         " [--level 0-9]\n"
         "       tarvik-cli zip extract ARCHIVE FOLDER [NAME...] [--overwrite] [--no-paths]\n"
         "       tarvik-cli zip delete ARCHIVE NAME...\n"
         "NAME may hold the wildcards * and ?.\n"},
    };
    // The caller gets a reference to the static, so pointers into it, such as those FindCliCommand
    // returns, stay valid for the whole run.
    return commands;
}

// The match is exact and case-sensitive, and the first entry with the name is returned. An unknown
// name gives nullptr, which RunCli reports as an unknown command.
const CliCommand* FindCliCommand(const QString& name) {
    for (const CliCommand& c : CliCommands())
        if (name == QLatin1String(c.name))
            return &c;
    return nullptr;
}

bool AsksForHelp(const QStringList& args) {
    // The switch counts wherever it appears among the arguments. "get URL --help" therefore prints
    // get's usage instead of running the command.
    return args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"));
}

void PrintUsage(QTextStream& out) {
    out << "Usage: tarvik-cli COMMAND [ARGUMENTS]\n\nCommands:\n";
    for (const CliCommand& c : CliCommands())
        out << "  " << Head(c).leftJustified(30) << " " << c.summary << "\n";
    out << "\"tarvik-cli COMMAND --help\" shows the usage of one command.\n";
    // Of all the commands, only get has its options and notes in the general usage. The others
    // show theirs only through "COMMAND --help".
    if (const CliCommand* get = FindCliCommand(QStringLiteral("get"))) {
        out << "\nOptions of get:\n";
        PrintOptions(out, get->options);
        out << get->notes;
    }
    out << "\n";
    PrintExitStatuses(out);
    out << "\nThe home folder is $TARVIK_HOME, or ~/.local/share/Tarvik when it is not set.\n";
}

void PrintCommandUsage(QTextStream& out, const CliCommand& c) {
    const QString summary = QString::fromLatin1(c.summary);
    // The summary's first letter is raised and a period added. For example, "copy a site now"
    // becomes "Copy a site now.".
    out << "Usage: tarvik-cli " << Head(c) << "\n" << summary.left(1).toUpper() << summary.mid(1) << ".\n";
    if (!c.options.isEmpty()) {
        out << "\nOptions:\n";
        PrintOptions(out, c.options);
    }
    // Each table note ends with its own newline, so none is added after it.
    if (*c.notes)
        out << "\n" << c.notes;
}

} // namespace tarvik::cli
