#include "app/cli/CliApp.h"

#include <QCoreApplication>
#include <QTextStream>

namespace tarvik::cli {

namespace {

const char* const kUsage = "Usage: tarvik-cli COMMAND [ARGUMENTS]\n"
                           "\n"
                           "Commands:\n"
                           "  help                 show this text\n"
                           "  version              show the program's version\n";

} // namespace

int RunCli(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("Tarvik");
    const QStringList args = QCoreApplication::arguments().mid(1);
    QTextStream out(stdout);
    if (args.isEmpty() || args[0] == "help" || args[0] == "--help" || args[0] == "-h") {
        out << kUsage;
        return args.isEmpty() ? 2 : 0;
    }
    if (args[0] == "version" || args[0] == "--version") {
        out << "Tarvik 2.50\n";
        return 0;
    }
    QTextStream(stderr) << "tarvik-cli: unknown command: " << args[0] << "\n" << kUsage;
    return 2;
}

} // namespace tarvik::cli
