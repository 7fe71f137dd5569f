// Copies a site in the main window, with the status strip and one view shown (offscreen unless a
// display is chosen), as the address bar's Go does: the same run as `tarvik-cli get`, for the
// time and processor the windows add to it.
//
//   window_run_bench URL FOLDER [view=Sockets] [connections=10]
//
// view: Tasks, Sockets, Explore or Home (the view shown while the task runs).

#include "engine/documents/TTKApp.h"
#include "engine/documents/TTKTask.h"
#include "engine/run/EngineContext.h"
#include "engine/run/QuickTask.h"
#include "engine/run/TarvikEngine.h"
#include "platform/MessageSink.h"
#include "schedule/TaskList.h"
#include "ui/main/RunViews.h"
#include "ui/main/TFormDownloader.h"
#include "ui/main/TFormTarvik.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <sys/resource.h>

namespace {

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: window_run_bench URL FOLDER [Tasks|Sockets|Explore|Home] [connections]\n");
        return 2;
    }
    const QByteArray url = argv[1];
    const QString folder = QDir(QString::fromLocal8Bit(argv[2])).absolutePath() + "/";
    const QString viewName = argc > 3 ? QString::fromLatin1(argv[3]) : QStringLiteral("Sockets");
    const int connections = argc > 4 ? std::atoi(argv[4]) : 10;
    using View = TFormTarvik::View;
    const QMap<QString, View> views = {
        {"Tasks", View::Tasks}, {"Sockets", View::Sockets}, {"Explore", View::Explore}, {"Home", View::Home}};
    if (!views.contains(viewName)) {
        std::fprintf(stderr, "unknown view: %s\n", qPrintable(viewName));
        return 2;
    }

    QTemporaryDir root;
    ConsoleMessageSink messages;
    EngineContext::Options options;
    options.folders = AppFolders::under(root.path());
    options.messages = &messages;
    EngineContext context(options);
    TTKApp& app = context.app();
    TFormTarvik window(context);
    const RunViews hosted = RunViews::Host(window);
    window.resize(1024, 768);
    window.show();
    window.ShowView(views[viewName]);
    hosted.Sockets->SetConnections(connections);

    QuickTaskRequest request;
    request.URL = url;
    request.ProfileName = "Whole Site";
    request.Intranet = true;
    QuickTaskResult made = CreateQuickTask(app, request);
    if (!made.Task) {
        std::fprintf(stderr, "%s\n", qPrintable(made.Error));
        return 2;
    }
    TTKTask* task = made.Task.release();
    task->Destination = folder;
    if (!window.Tasks().AddTask(task))
        return 1;
    QObject::connect(&window.Engine().Runner(), &TaskRunner::runEnded, &application, [&](TTKTask* ended) {
        if (ended == task)
            application.quit();
    });
    const double cpu = CpuSeconds();
    QElapsedTimer clock;
    clock.start();
    if (!window.Engine().Runner().StartTask(*task))
        return 1;
    application.exec();
    std::printf("window run (%s view shown): %.2f s wall, %.2f s processor, %d pages, %d resources\n",
                qPrintable(viewName), clock.elapsed() / 1000.0, CpuSeconds() - cpu, task->PagesSaved,
                task->ResourcesSaved);
    return 0;
}
