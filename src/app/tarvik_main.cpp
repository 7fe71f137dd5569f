#include "engine/run/EngineContext.h"
#include "engine/documents/RegistryKeys.h"
#include "ui/shared/DesktopWebLauncher.h"
#include "ui/shared/QtMessageSink.h"
#include "ui/main/TFormTarvik.h"
#include "engine/documents/TempFiles.h"
#include "engine/documents/TTKApp.h"

#include <QApplication>
#include <QScreen>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarvik ") + QLatin1String(kProgramVersion));

    QtMessageSink messages;
    DesktopWebLauncher web;
    EngineContext::Options options;
    options.folders = AppFolders::fromEnvironment();
    options.messages = &messages;
    options.web = &web;
    if (QScreen* screen = QApplication::primaryScreen())
        options.screenColourBits = screen->depth();
    EngineContext engine(options);

    TFormTarvik window(engine);
    messages.setParentWidget(&window);
    window.show();
    const int rc = app.exec();
    // What this program made in the temporary folder goes; other programs' files stay.
    engine.app().tempFiles().CleanUp();
    return rc;
}
