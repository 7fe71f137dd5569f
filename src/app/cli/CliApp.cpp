#include "app/cli/CliApp.h"

#include "app/cli/CliCommand.h"
#include "engine/EngineContext.h"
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
    out << "\nThe home folder is $TARVIK_HOME, or ~/.local/share/Tarvik when it is not set.\n";
}

} // namespace

const QList<CliCommand>& CliCommands() {
    static const QList<CliCommand> commands = {
        {"help", "", "show this text", nullptr},
        {"version", "", "show the program's version", nullptr},
        {"profiles", "", "list the named profiles", RunProfilesCommand},
        {"filetypes", "", "list the file type groups", RunFileTypesCommand},
        {"settings", "[NAME [VALUE]]", "show the settings, or show or change one", RunSettingsCommand},
        {"tasks", "[CATEGORY | --active]", "list the tasks of a category or the active tasks", RunTasksCommand},
        {"schedule", "TASK KIND ...", "schedule a task (--at, --every, --daily, --weekly)", RunScheduleCommand},
        {"zip", "list|add|extract|delete ARCHIVE ...", "list, add, extract or delete archive entries", RunZipCommand},
    };
    return commands;
}

int RunCli(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("Tarvik");
    const QStringList args = QCoreApplication::arguments().mid(1);
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (args.isEmpty()) {
        PrintUsage(err);
        return 2;
    }
    const QString name = args[0];
    if (name == "help" || name == "--help" || name == "-h") {
        PrintUsage(out);
        return 0;
    }
    if (name == "version" || name == "--version") {
        out << "Tarvik 2.50\n";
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
        out.flush();
        err.flush();
        return rc;
    }
    err << "tarvik-cli: unknown command: " << name << "\n";
    PrintUsage(err);
    return 2;
}

} // namespace tarvik::cli
