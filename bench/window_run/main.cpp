// Copies a site in the main window as a user does: the window built as the `tarvik` program builds
// it (status strip, every view hosted), the Personal Intranet folder set to FOLDER, the
// "Connections:" slider moved to the number given, the address typed into the address box with the
// "Whole Site" profile and the Personal Intranet mode, then a click on Go and the chosen view shown
// while the task runs. The run ends with its completion message. The same run as
// `tarvik-cli get URL --intranet FOLDER --connections N`, for the time and processor the windows
// add to it.
//
//   window_run_bench URL FOLDER [view=Sockets] [connections=10]
//
// view: Tasks, Sockets, Explore or Home. The home folder is $TARVIK_HOME (a fresh one, as for the
// tarvik-cli run it is set beside), or a temporary folder. The window is painted on the display
// of $DISPLAY (xvfb-run) or, with none, offscreen. Go is clicked 3 seconds after the window is
// shown ($SETTLE_MS); the figures printed run from Go to the completion message.

#include "engine/documents/TTKApp.h"
#include "engine/documents/TTKTask.h"
#include "engine/run/EngineContext.h"
#include "engine/run/TarvikEngine.h"
#include "platform/Endpoints.h"
#include "platform/MessageSink.h"
#include "ui/main/ArchiveViews.h"
#include "ui/main/MainToolBar.h"
#include "ui/main/RunViews.h"
#include "ui/main/SettingsWindows.h"
#include "ui/main/TFormDownloader.h"
#include "ui/main/TFormTarvik.h"
#include "ui/shared/DesktopWebLauncher.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include <cstdio>
#include <sys/resource.h>

namespace {

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Prints what the window would show in a message box; the run's completion message (the first
// information it gives) ends the program as a user's OK and exit would.
class BenchMessageSink final : public MessageSink {
public:
    MessageButton show(MessageKind kind, const QString& text, const QList<MessageButton>& buttons) override {
        std::fprintf(stderr, "%s: %s\n", qPrintable(MessageKindText(kind)), qPrintable(text));
        if (kind == MessageKind::Information && !ended_) {
            ended_ = true;
            if (onEnd)
                onEnd();
        }
        if (kind != MessageKind::Information && !ended_)
            failed = true;
        return buttons.value(0, MessageButton::Ok);
    }
    std::function<void()> onEnd;
    bool failed = false;

private:
    bool ended_ = false;
};

// Counts the window's repaints: each is a flush of the whole window to the screen (through
// OpenGL, in software without a graphics card, once a web view has been shown in it).
class RepaintCounter final : public QObject {
public:
    int Count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::UpdateRequest)
            ++Count;
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: window_run_bench URL FOLDER [Tasks|Sockets|Explore|Home] [connections]\n");
        return 2;
    }
    const QString url = QString::fromLocal8Bit(argv[1]);
    const QString folder = QDir(QString::fromLocal8Bit(argv[2])).absolutePath() + "/";
    const QString viewName = argc > 3 ? QString::fromLatin1(argv[3]) : QStringLiteral("Sockets");
    const int connections = argc > 4 ? std::atoi(argv[4]) : 10;
    using View = TFormTarvik::View;
    const QMap<QString, View> views = {
        {"Tasks", View::Tasks}, {"Sockets", View::Sockets}, {"Explore", View::Explore}, {"Home", View::Home}};
    if (!views.contains(viewName) || connections < 1 || connections > 16) {
        std::fprintf(stderr, "unknown view or connections out of 1-16\n");
        return 2;
    }
    // The maker's pages are not reached from a benchmark: a closed port on this machine.
    SetEndpointBase("http://127.0.0.1:9/");

    QTemporaryDir scratch;
    AppFolders folders = qEnvironmentVariableIsEmpty("TARVIK_HOME") ? AppFolders::under(scratch.path())
                                                                    : AppFolders::fromEnvironment();
    BenchMessageSink messages;
    DesktopWebLauncher web;
    EngineContext::Options options;
    options.folders = folders;
    options.messages = &messages;
    options.web = &web;
    EngineContext context(options);
    context.app().SetIntranetFolder(folder);

    // Hosted as the program hosts its windows.
    TFormTarvik window(context);
    const RunViews hosted = RunViews::Host(window);
    ArchiveViews::Host(window);
    SettingsWindows::Host(window);
    window.resize(1024, 768);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        std::fprintf(stderr, "the window was not shown\n");
    hosted.Sockets->SetConnections(connections);
    // A user types the address once the window has come up and its home page is shown: the
    // start's own work (the web engine's above all) is over before Go.
    QTest::qWait(qEnvironmentVariableIntValue("SETTLE_MS") > 0 ? qEnvironmentVariableIntValue("SETTLE_MS") : 3000);
    RepaintCounter repaints;
    window.installEventFilter(&repaints);
    window.windowHandle()->installEventFilter(&repaints);

    const double cpu = CpuSeconds();
    QElapsedTimer clock;
    qint64 started = -1;
    TTKTask* task = nullptr;
    QObject::connect(&window.Engine().Runner(), &TaskRunner::runStarted, &application, [&](TTKTask* t) {
        task = t;
        started = clock.elapsed();
    });
    messages.onEnd = [&] { QTimer::singleShot(0, &application, &QApplication::quit); };

    // Typed into the address bar and started with Go, then the view chosen.
    MainToolBar& bar = window.ToolBar();
    bar.cmbProfile->setCurrentIndex(bar.cmbProfile->findText("Whole Site"));
    QTest::mouseClick(bar.btnIntranetMode, Qt::LeftButton);
    bar.cmbURL->setEditText(url);
    clock.start();
    QTest::mouseClick(bar.btnGO, Qt::LeftButton);
    window.ShowView(views[viewName]);
    application.exec();
    const double wall = clock.elapsed() / 1000.0;
    if (!task) {
        std::fprintf(stderr, "no run started\n");
        return 1;
    }
    std::printf("window run (%s view shown): %.2f s wall from Go (the run started %.2f s after Go), "
                "%.2f s processor, %d repaints of the window, %d pages, %d resources, status %d\n",
                qPrintable(viewName), wall, started / 1000.0, CpuSeconds() - cpu, repaints.Count,
                task->PagesSaved, task->ResourcesSaved, task->Status);
    return messages.failed || task->Status != tsTaskComplete ? 1 : 0;
}
