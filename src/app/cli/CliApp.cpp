#include "app/cli/CliApp.h"

#include "app/cli/CliCommand.h"
#include "app/cli/CliRunCommands.h"
#include "engine/run/EngineContext.h"
#include "engine/documents/RegistryKeys.h"
#include "engine/documents/TempFiles.h"
#include "engine/documents/TTKApp.h"
#include "platform/MessageSink.h"
#include "platform/WebLauncher.h"

#include <QCoreApplication>
#include <QTextStream>

namespace tarvik::cli {

namespace {

// Without windows, an address to open is printed for the user to open.
class PrintingWebLauncher final : public WebLauncher {
public:
    bool open(const QString& address) override {
        QTextStream(stdout) << address << "\n";
        return true;
    }
};

void PrintUsage(QTextStream& out) {
    out << "Usage: tarvik-cli COMMAND [ARGUMENTS]\n\nCommands:\n";
    for (const CliCommand& c : CliCommands()) {
        const QString head =
            QString::fromLatin1(c.name) + (*c.synopsis ? " " + QString::fromLatin1(c.synopsis) : "");
        out << "  " << head.leftJustified(30) << " " << c.summary << "\n";
    }
    out << "\nOptions of get:\n"
           "  --profile NAME                 a named profile (default: Whole Site)\n"
           "  --intranet [FOLDER]            copy into a folder (default: the Personal Intranet)\n"
           "  --zip FILE                     pack the copy into this archive\n"
           "  --connections N, --priority N  for this run only (1-16; 0 pages first - 10 media first)\n"
           "  --map                          map the site: pages fetched, resources only listed\n"
           "  --category NAME                the task's category (default: the last one used)\n"
           "  --depth N                      levels below the start page (-1: all)\n"
           "  --pages dir|site|anywhere      where pages may lie\n"
           "  --resources dir|site|anywhere  where other files may lie\n"
           "  --include RULE, --exclude RULE address filter rules ([AL], [PL] or [RL] and words)\n"
           "  --types .htm,.gif,...          the file types to fetch (default: all)\n"
           "Profile settings given here make a profile of the task's own, \"Custom\".\n"
           "Ctrl-C stops a run; \"run TASKFILE --mode resume\" goes on with it.\n";
    out << "\nExit statuses:\n"
           "  0  done; a run (get, run) completed with every item copied\n"
           "  1  the command could not do its work (an archive or file it could not use)\n"
           "  2  bad input: an unknown command or option, a bad value, a refused address\n"
           "  3  the run completed, but some pages or resources were not found\n"
           "  4  the run copied nothing: its start page failed (a line says how)\n"
           "  5  the run was stopped or ended without completing (Ctrl-C, an archive not written)\n";
    out << "\nThe home folder is $TARVIK_HOME, or ~/.local/share/Tarvik when it is not set.\n";
}

} // namespace

const QList<CliCommand>& CliCommands() {
    static const QList<CliCommand> commands = {
        {"help", "", "show this text", nullptr},
        {"version", "", "show the program's version", nullptr},
        {"get", "URL [OPTIONS]", "copy a site now (see below)", RunGetCommand},
        {"run", "TASKFILE [--mode MODE]", "run a task: restart, resume, update, retry or map", RunRunCommand},
        {"report", "TASKFILE", "write the error report of a task and print its path", RunReportCommand},
        {"daemon", "", "run scheduled tasks as they fall due until interrupted", RunDaemonCommand},
        {"profiles", "", "list the named profiles", RunProfilesCommand},
        {"filetypes", "", "list the file type groups", RunFileTypesCommand},
        {"settings", "[NAME [VALUE]]", "show the settings, or show or change one", RunSettingsCommand},
        {"tasks", "[CATEGORY | --active]", "list the tasks of a category or the active tasks",
         RunTasksCommand},
        {"schedule", "TASK KIND ...", "schedule a task (--at, --every, --daily, --weekly)",
         RunScheduleCommand},
        {"zip", "list|add|extract|delete ARCHIVE ...", "list, add, extract or delete archive entries",
         RunZipCommand},
    };
    return commands;
}

int RunCli(int argc, char** argv) {
    // Without windows there is no toolkit to share an event loop with: Qt's own loop wakes this
    // thread once for a batch of the transfers' messages instead of once for each.
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB"))
        qputenv("QT_NO_GLIB", "1");
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("Tarvik");
    const QStringList args = QCoreApplication::arguments().mid(1);
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (args.isEmpty()) {
        PrintUsage(err);
        return kExitBadInput;
    }
    const QString name = args[0];
    if (name == "help" || name == "--help" || name == "-h") {
        PrintUsage(out);
        return 0;
    }
    if (name == "version" || name == "--version") {
        out << "Tarvik " << kProgramVersion << "\n";
        return 0;
    }
    for (const CliCommand& c : CliCommands()) {
        if (name != QLatin1String(c.name) || !c.run)
            continue;
        ConsoleMessageSink messages;
        PrintingWebLauncher web;
        EngineContext::Options options;
        options.folders = AppFolders::fromEnvironment();
        options.messages = &messages;
        options.web = &web;
        EngineContext engine(options);
        CliCall call{args.mid(1), engine, out, err};
        const int rc = c.run(call);
        // What this program made in the temporary folder goes; other programs' files stay.
        engine.app().tempFiles().CleanUp();
        out.flush();
        err.flush();
        return rc;
    }
    err << "tarvik-cli: unknown command: " << name << "\n";
    PrintUsage(err);
    return kExitBadInput;
}

} // namespace tarvik::cli
