// Opens an archive of many entries in the main window's archive tree and entry list, as a user
// does with "&Open...", the opening's progress going to the status strip, and measures how long
// the listing takes and how long the window goes without handling its events meanwhile.
//
//   zip_open_bench [entries] [files per folder]     (defaults: 20000, 100)
//
// The archive holds small web-page-like entries in folders of `files per folder`, made once with
// the zip component. A timer that should fire every 5 ms runs while the archive opens; the longest
// gap between its firings is the longest time the window could not repaint or take a click.

#include "archive/TXceedZip.h"
#include "engine/archives/ZipArchives.h"
#include "engine/documents/TTKApp.h"
#include "engine/run/EngineContext.h"
#include "platform/MessageSink.h"
#include "ui/archives/TFormZip.h"
#include "ui/archives/ZipCommands.h"
#include "ui/archives/ZipTreeView.h"
#include "ui/main/ArchiveViews.h"
#include "ui/main/TFormTarvik.h"
#include "schedule/TaskList.h"
#include "engine/run/TarvikEngine.h"

#include "../common/PageText.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHBoxLayout>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <cstdio>
#include <ctime>

namespace {

double Seconds(qint64 ns) {
    return double(ns) / 1e9;
}

// The processor time this thread has used, in nanoseconds.
qint64 ThreadTime() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

QString MakeArchive(const QString& folder, int entries, int perFolder) {
    const QString source = folder + "/site/";
    QRandomGenerator random(20261213);
    QStringList names;
    for (int i = 0; i < entries; ++i) {
        const QString name = QString("host%1.test/dir%2/page%3.htm").arg(i % 3).arg(i / perFolder).arg(i);
        QDir().mkpath(QFileInfo(source + name).absolutePath());
        QFile file(source + name);
        file.open(QIODevice::WriteOnly);
        file.write(PageText(random, 200 + random.bounded(800)));
        names.append(name);
    }
    TXceedZip zip;
    zip.ProcessEvents = false;
    zip.Compression = 1;
    zip.ZipFileName = folder + "/large.zip";
    zip.BaseDirectory = source;
    zip.FilesToProcess = names;
    if (zip.AddFiles(0) != 0)
        std::fprintf(stderr, "could not make the archive\n");
    return zip.ZipFileName;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int entries = argc > 1 ? QString(argv[1]).toInt() : 20000;
    const int perFolder = argc > 2 ? QString(argv[2]).toInt() : 100;

    QTemporaryDir root;
    ScriptedMessageSink messages;
    EngineContext::Options options;
    options.folders = AppFolders::under(root.path());
    options.messages = &messages;
    EngineContext engine(options);

    QElapsedTimer making;
    making.start();
    const QString archive = MakeArchive(root.path(), entries, perFolder);
    std::printf("archive of %d entries made in %.2f s (%.1f MB)\n", entries, Seconds(making.nsecsElapsed()),
                double(QFileInfo(archive).size()) / 1e6);

    // The main window with its archive views, its status strip taking the progress.
    TFormTarvik window(engine);
    window.Tasks().StopScheduler();
    const ArchiveViews views = ArchiveViews::Host(window);
    ZipArchives& archives = window.Engine().Archives();
    window.resize(1000, 700);
    window.show();
    QApplication::processEvents();

    // The heartbeat: its longest gap is the longest time no event was handled. On a busy machine
    // that gap also holds the time the program waited for a processor, so the longest gap in the
    // window thread's own processor time is measured too: the work done between two event turns.
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    qint64 lastWork = 0;
    qint64 longestWork = 0;
    int beats = 0;
    QTimer heartbeat;
    heartbeat.setInterval(5);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        const qint64 work = ThreadTime();
        longest = std::max(longest, now - last);
        longestWork = std::max(longestWork, work - lastWork);
        last = now;
        lastWork = work;
        ++beats;
    });
    int progress = 0;
    QObject::connect(&archives, &ZipArchives::status, [&](const QString& text, int position, int) {
        if (text == QLatin1String("Opening Zip File...") && position >= 0)
            ++progress;
    });

    clock.start();
    lastWork = ThreadTime();
    heartbeat.start();
    window.Hooks().openZip(archive);
    const qint64 listed = clock.nsecsElapsed();
    // The first paint of the filled views.
    window.repaint();
    QApplication::processEvents();
    const qint64 painted = clock.nsecsElapsed();
    longest = std::max(longest, painted - last);
    longestWork = std::max(longestWork, ThreadTime() - lastWork);
    heartbeat.stop();

    const int rows = views.Commands->Properties()->List()->model()->rowCount();
    std::printf("opened and listed: %.2f s; painted: %.2f s\n", Seconds(listed), Seconds(painted));
    std::printf("rows in the list: %d; progress reports: %d; event turns: %d\n", rows, progress, beats);
    std::printf("longest time without handling events: %.0f ms\n", double(longest) / 1e6);
    std::printf("longest work between two event turns (processor time): %.0f ms\n", double(longestWork) / 1e6);
    return rows == entries ? 0 : 1;
}
