#include "engine/run/EngineContext.h"
#include "engine/documents/RegistryKeys.h"
#include "ui/shared/DesktopWebLauncher.h"
#include "ui/shared/QtMessageSink.h"
#include "ui/main/ApplicationHints.h"
#include "ui/main/TApplicata.h"
#include "ui/main/ArchiveViews.h"
#include "ui/main/RunViews.h"
#include "ui/main/ScriptedViews.h"
#include "ui/main/SettingsWindows.h"
#include "ui/main/TFormTarvik.h"
#include "engine/documents/TempFiles.h"
#include "engine/documents/TTKApp.h"
#include "platform/CommandLinePaths.h"
#include "platform/Endpoints.h"

#include <QApplication>
#include <QDir>
#include <QScreen>

#include <cstdio>
#include <cstring>

namespace {

const char kUsage[] =
    "Usage: tarvik [ADDRESS | TASKFILE | ARCHIVE]...\n"
    "Opens the Tarvik window and acts on each argument:\n"
    "  ADDRESS   an http:// address (https:// with secure sites allowed): copy the site (the\n"
    "            Auto-Tarvik box asks for a profile)\n"
    "  TASKFILE  a .tkt task file: add the task to the task list\n"
    "  ARCHIVE   a .zip archive: open it in the archive view\n"
    "Files may be given as paths or as file: URIs. When Tarvik runs already, the arguments go\n"
    "to the running window and this start ends.\n"
    "\n"
    "  -h, --help  show this text\n"
    "  --version   show the program's version\n"
    "\n"
    "The home folder is $TARVIK_HOME, or ~/.local/share/Tarvik when it is not set.\n"
    "tarvik-cli does the same work without windows.\n";

} // namespace

int main(int argc, char** argv) {
    // Answered before any window system is needed.
    if (argc == 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc == 2 && !std::strcmp(argv[1], "--version")) {
        std::printf("Tarvik %s\n", kProgramVersion);
        return 0;
    }
    QApplication app(argc, argv);
    // The desktop entry the window belongs to (its icon and name in task bars).
    QGuiApplication::setDesktopFileName(QStringLiteral("tarvik"));
    const QString title = QStringLiteral("Tarvik ") + QLatin1String(kProgramVersion);
    QApplication::setApplicationName(title);
    QApplication::setApplicationDisplayName(title);
    ApplicationHints::Apply(app);

    // The maker's pages may lie elsewhere: a packager's mirror, or a closed port for tests.
    if (const QByteArray base = qgetenv("TARVIK_ENDPOINT_BASE"); !base.isEmpty())
        SetEndpointBase(base);
    AppFolders folders = AppFolders::fromEnvironment();
    const QStringList arguments = ResolveCommandLinePaths(app.arguments().mid(1), QDir::currentPath());
    // A second copy hands its arguments to the running one and ends without a window.
    TApplicata applicata(folders.home);
    if (!applicata.Start(arguments))
        return 0;

    QtMessageSink messages;
    DesktopWebLauncher web;
    EngineContext::Options options;
    options.folders = folders;
    options.messages = &messages;
    options.web = &web;
    if (QScreen* screen = QApplication::primaryScreen())
        options.screenColourBits = screen->depth();
    EngineContext engine(options);

    TFormTarvik window(engine);
    RunViews::Host(window);
    ArchiveViews::Host(window);
    messages.setParentWidget(&window);
    window.SetApplicata(&applicata);
    window.SetCommandLine(arguments);
    SettingsWindows::Host(window);
    // A script taking pictures of the views shows them one by one by name.
    if (const QString requests = qEnvironmentVariable("TARVIK_SCRIPT_VIEWS"); !requests.isEmpty())
        new ScriptedViews(window, requests);
    window.show();
    const int rc = app.exec();
    // What this program made in the temporary folder goes; other programs' files stay.
    engine.app().tempFiles().CleanUp();
    return rc;
}
