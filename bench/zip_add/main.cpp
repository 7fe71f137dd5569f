// Adds a folder of many small files to a new archive in one operation and compares the time with
// "zip -r" of the same folder; then shows what adding files one operation at a time costs on a
// large archive, against adding the same files in one operation.
//
//   zip_add_bench [files] [work folder]     (defaults: 20000, a temporary folder)

#include "archive/TXceedZip.h"
#include "archive/ZipResult.h"

#include "../common/PageText.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>

namespace {

void MakeFolder(const QString& root, int files) {
    QRandomGenerator random(20261212);
    for (int i = 0; i < files; ++i) {
        const QString folder = QString("%1/site/host%2/dir%3").arg(root).arg(i % 7).arg(i % 200);
        QDir().mkpath(folder);
        QFile file(QString("%1/page%2.htm").arg(folder).arg(i));
        file.open(QIODevice::WriteOnly);
        file.write(PageText(random, 1000 + random.bounded(15000)));
    }
}

double Seconds(const QElapsedTimer& timer) {
    return double(timer.nsecsElapsed()) / 1e9;
}

double ZipCommand(const QString& workDir, const QString& archive, const QStringList& names) {
    QProcess zip;
    zip.setWorkingDirectory(workDir);
    QElapsedTimer timer;
    timer.start();
    zip.start("zip", QStringList{"-q", "-r", "-6", archive} + names);
    zip.waitForFinished(-1);
    const double seconds = Seconds(timer);
    if (zip.exitCode() != 0)
        std::fprintf(stderr, "zip failed: %s\n", zip.readAllStandardError().constData());
    return seconds;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int files = argc > 1 ? QString(argv[1]).toInt() : 20000;
    QTemporaryDir temporary;
    const QString work = argc > 2 ? QString(argv[2]) : temporary.path();
    QDir().mkpath(work);

    std::printf("Making %d files under %s ...\n", files, qPrintable(work));
    MakeFolder(work, files);

    TXceedZip zip;
    zip.ProcessEvents = false;
    zip.BaseDirectory = work;
    zip.Recurse = true;
    zip.ZipFileName = work + "/ours.zip";
    zip.FilesToProcess = {"site"};
    QElapsedTimer timer;
    timer.start();
    const int result = zip.AddFiles(0);
    const double ours = Seconds(timer);
    const int entries = zip.EntryCount();

    const double theirs = ZipCommand(work, "theirs.zip", {"site"});
    std::printf("Whole folder, one operation: TXceedZip %.2f s (result %d, %d entries, %lld bytes)\n", ours,
                result, entries, QFileInfo(zip.ZipFileName).size());
    std::printf("                              zip -r    %.2f s (%lld bytes)\n", theirs,
                QFileInfo(work + "/theirs.zip").size());
    std::printf("                              ratio     %.2f (target: at most 3)\n", ours / theirs);

    // Adding 50 more files to the large archive: one operation for all, or one per file.
    QDir().mkpath(work + "/more");
    QRandomGenerator random(7);
    QStringList more;
    for (int i = 0; i < 50; ++i) {
        const QString name = QString("more/extra%1.htm").arg(i);
        QFile file(work + "/" + name);
        file.open(QIODevice::WriteOnly);
        file.write(PageText(random, 8000));
        more.append(name);
    }
    QFile::copy(zip.ZipFileName, work + "/batch.zip");
    QFile::copy(zip.ZipFileName, work + "/single.zip");
    zip.Recurse = false;
    zip.ZipFileName = work + "/batch.zip";
    zip.FilesToProcess = more;
    timer.start();
    zip.AddFiles(0);
    const double batch = Seconds(timer);
    zip.ZipFileName = work + "/single.zip";
    timer.start();
    for (const QString& name : more) {
        zip.FilesToProcess = {name};
        zip.AddFiles(0);
    }
    const double single = Seconds(timer);
    std::printf(
        "50 more files to the large archive: one operation %.2f s, one per file %.2f s (%.3f s each)\n",
        batch, single, single / 50);
    return result == ZipResult::Success ? 0 : 1;
}
