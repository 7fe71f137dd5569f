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

} // namespace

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
    if (name == "__complete")
        return RunCompleteCommand(args.mid(1), out);
    if (const CliCommand* c = FindCliCommand(name); c && AsksForHelp(args.mid(1))) {
        PrintCommandUsage(out, *c);
        return 0;
    }
    if (name == "help" || name == "--help" || name == "-h") {
        // "help COMMAND" is "COMMAND --help".
        const CliCommand* command = args.size() > 1 ? FindCliCommand(args[1]) : nullptr;
        if (args.size() > 1 && !command) {
            err << "tarvik-cli: unknown command: " << args[1] << "\n";
            return kExitBadInput;
        }
        if (command)
            PrintCommandUsage(out, *command);
        else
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
