#include "engine/EngineContext.h"
#include "engine/RegistryKeys.h"
#include "ui/DesktopWebLauncher.h"
#include "ui/QtMessageSink.h"
#include "ui/TFormTarvik.h"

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
    return app.exec();
}
