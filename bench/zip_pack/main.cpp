// Packs a downloaded site of many small pages the way a zip-mode run does (the zip timer taking
// the task's archive list) and compares the time with "zip -r" of the same folder.
//
//   zip_pack_bench [files] [files per tick]     (defaults: 20000, 200)
//
// 1. Completion: every file waits when the download ends (as with "Zip Last"); one tick packs
//    them all.
// 2. During the download: files arrive in groups and the timer packs each group at its tick
//    (pausing switched off, the most rewrites the timer can do); the cost of the first and the
//    last tick shows how a tick's cost grows with the archive.

#include "engine/run/EngineContext.h"
#include "engine/documents/TTKApp.h"
#include "engine/queue/TTKQItem.h"
#include "engine/documents/TTKTask.h"
#include "engine/archives/ZipArchives.h"
#include "engine/archives/ZipPacker.h"
#include "platform/MessageSink.h"

#include "../common/PageText.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

namespace {

double Seconds(const QElapsedTimer& timer) {
    return double(timer.nsecsElapsed()) / 1e9;
}

struct Site {
    QStringList relative; // below the temp folder
};

Site MakeSite(const QString& temp, int files) {
    Site site;
    QRandomGenerator random(20261212);
    for (int i = 0; i < files; ++i) {
        const QString name = QString("host%1.test/dir%2/page%3.htm").arg(i % 7).arg(i % 200).arg(i);
        QDir().mkpath(QFileInfo(temp + name).absolutePath());
        QFile file(temp + name);
        file.open(QIODevice::WriteOnly);
        file.write(PageText(random, 1000 + random.bounded(15000)));
        site.relative.append(name);
    }
    return site;
}

// A zip-mode task whose items are the site's files, reported for packing in groups.
struct Run {
    Run(TTKApp& app, const QString& archive) : task(app), archives(app), packer(archives) {
        task.TaskName = "Bench";
        task.FilePath = app.TasksFolder + "General/Bench.tkt";
        task.URL = "http://host0.test/";
        task.Destination = archive;
        task.Status = tsDownloading;
        archives.Zip.ProcessEvents = false;
        packer.CurrentTask = [this] { return &task; };
        packer.CompleteRun = [](TTKTask&) {};
        packer.Pacing = false;
        packer.OpenTaskArchive(task);
    }
    void Report(const QString& temp, const QString& name) {
        auto item = std::make_unique<TTKQItem>();
        item->URL = "http://" + name.toUtf8();
        item->FileType = "HTML";
        item->Title = "Page " + name.toUtf8();
        item->LocalFile = temp + name;
        TTKQItem* queued = task.Queue.AddItem(std::move(item));
        task.Queue.AppendToArchive(queued->LocalFile, queued);
    }
    TTKTask task;
    ZipArchives archives;
    ZipPacker packer;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int files = argc > 1 ? QString(argv[1]).toInt() : 20000;
    const int perTick = argc > 2 ? QString(argv[2]).toInt() : 200;
    QTemporaryDir root;
    ConsoleMessageSink messages(MessageButton::Ok);
    EngineContext::Options options;
    options.folders = AppFolders::under(root.path());
    options.messages = &messages;
    EngineContext engine(options);
    TTKApp& settings = engine.app();
    const QString temp = settings.GetTempFolder();
    const QString downloads = settings.GetDownloadsFolder();

    std::printf("Making %d files under %s ...\n", files, qPrintable(temp));
    const Site site = MakeSite(temp, files);

    // 1. Everything packed at completion.
    double atCompletion = 0;
    {
        Run run(settings, downloads + "completion.zip");
        run.task.ZipLast = true;
        for (const QString& name : site.relative)
            run.Report(temp, name);
        run.task.Status = tsDownloadComplete;
        QElapsedTimer timer;
        timer.start();
        run.packer.Tick();
        atCompletion = Seconds(timer);
        std::printf("At completion: one tick, %d operation(s), %.2f s, %d entries, %lld bytes\n",
                    run.packer.Operations(), atCompletion, run.archives.Zip.EntryCount(),
                    QFileInfo(downloads + "completion.zip").size());
    }

    QStringList hosts;
    for (int h = 0; h < 7; ++h)
        hosts.append(QString("host%1.test").arg(h));
    QProcess zip;
    zip.setWorkingDirectory(temp);
    QElapsedTimer timer;
    timer.start();
    zip.start("zip", QStringList{"-q", "-r", "-6", downloads + "theirs.zip"} + hosts);
    zip.waitForFinished(-1);
    const double theirs = Seconds(timer);
    std::printf("zip -r of the same folder: %.2f s (%lld bytes)\n", theirs,
                QFileInfo(downloads + "theirs.zip").size());
    std::printf("ratio: %.2f (target: at most 3)\n", atCompletion / theirs);

    // 2. Packed during the download, a group per tick.
    {
        Run run(settings, downloads + "during.zip");
        double total = 0, first = 0, last = 0;
        for (int start = 0; start < site.relative.size(); start += perTick) {
            for (int i = start; i < std::min<int>(start + perTick, site.relative.size()); ++i)
                run.Report(temp, site.relative[i]);
            timer.start();
            run.packer.Tick();
            const double tick = Seconds(timer);
            total += tick;
            if (start == 0)
                first = tick;
            last = tick;
        }
        std::printf(
            "During the download, %d files per tick: %d operations, %.2f s in all; first tick %.3f s, "
            "last tick %.3f s\n",
            perTick, run.packer.Operations(), total, first, last);
    }
    return 0;
}
