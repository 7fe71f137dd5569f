#include "engine/documents/TempFiles.h"

#include "engine/documents/TTKApp.h"
#include "engine/documents/TTKTask.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char kLockName[] = ".lock";
const char kPackedName[] = ".packed";

// Opens the lock file `path` (made when missing) and locks it without waiting: its descriptor, or
// -1 when another program holds it or the folder is gone. A lock file removed while it was being
// locked (its folder was cleaned up meanwhile) does not count: the lock must be on the file the
// name still gives.
int LockFile(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0)
            return -1;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return -1;
        }
        struct stat held {};
        struct stat named {};
        if (::fstat(fd, &held) == 0 && ::stat(name.constData(), &named) == 0 && held.st_ino == named.st_ino &&
            held.st_dev == named.st_dev)
            return fd;
        ::close(fd);
    }
    return -1;
}

// Removes the downloads in a task's folder: its host folders. The lock and the marks beside them
// (".lock", the packer's ".packing") stay: a mark of a packing cut short still tells the next
// packing that the half-written archive copy beside the archive is the task's own.
void EmptyFolder(const QString& folder) {
    QDir dir(folder);
    const QFileInfoList entries = dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        if (entry.fileName().startsWith(QLatin1Char('.')) && !entry.isDir())
            continue;
        if (entry.isDir() && !entry.isSymLink())
            QDir(entry.absoluteFilePath()).removeRecursively();
        else
            QFile::remove(entry.absoluteFilePath());
    }
}

} // namespace

TempFiles::TempFiles(TTKApp& app) : app_(app) {}

TempFiles::~TempFiles() {
    for (int fd : std::as_const(taskLocks_))
        ::close(fd);
    if (programLock_ >= 0)
        ::close(programLock_);
}

QString TempFiles::Root() const {
    return app_.GetTempFolder();
}

QString TempFiles::TaskFolder(const TTKTask& task) const {
    const QByteArray key = QCryptographicHash::hash(
        QFileInfo(task.FilePath).absoluteFilePath().toUtf8(), QCryptographicHash::Sha1);
    const QString name = task.TaskName.isEmpty() ? QStringLiteral("Task") : task.TaskName;
    return Root() + QStringLiteral("Tasks/") + name + QLatin1Char('-') +
           QString::fromLatin1(key.toHex().left(8)) + QLatin1Char('/');
}

bool TempFiles::LockTask(const TTKTask& task) {
    const QString folder = TaskFolder(task);
    if (taskLocks_.contains(folder))
        return true;
    // Another program's clean-up holds the lock for a moment while it looks at the folder.
    for (int attempt = 0; attempt < 5; ++attempt) {
        QDir().mkpath(folder);
        const int fd = LockFile(folder + QLatin1String(kLockName));
        if (fd >= 0) {
            taskLocks_.insert(folder, fd);
            // Taken up again: what the folder will hold is not packed yet.
            QFile::remove(folder + QLatin1String(kPackedName));
            completed_.remove(folder);
            return true;
        }
        QThread::msleep(20);
    }
    return false;
}

void TempFiles::UnlockTask(const TTKTask& task, bool packed) {
    const QString folder = TaskFolder(task);
    const auto it = taskLocks_.find(folder);
    if (it == taskLocks_.end())
        return;
    if (packed) {
        QFile marker(folder + QLatin1String(kPackedName));
        if (marker.open(QIODevice::WriteOnly))
            completed_.insert(folder);
    }
    ::close(it.value());
    taskLocks_.erase(it);
}

void TempFiles::ClearTask(const TTKTask& task) {
    const QString folder = TaskFolder(task);
    if (QFileInfo::exists(folder))
        EmptyFolder(folder);
}

void TempFiles::MoveTask(const QString& oldFolder, const TTKTask& task) {
    const QString folder = TaskFolder(task);
    if (oldFolder == folder || !QFileInfo::exists(oldFolder))
        return;
    // A lock held on the folder stays on it under its new name.
    if (QDir().rename(QDir::cleanPath(oldFolder), QDir::cleanPath(folder))) {
        if (const auto it = taskLocks_.find(oldFolder); it != taskLocks_.end()) {
            const int fd = it.value();
            taskLocks_.erase(it);
            taskLocks_.insert(folder, fd);
        }
        if (completed_.remove(oldFolder))
            completed_.insert(folder);
    }
}

QString TempFiles::ProgramFolder() {
    if (programLock_ >= 0)
        return programFolder_;
    RemoveDeadPrograms();
    const QString folder =
        Root() + QStringLiteral("Programs/") + QString::number(qint64(::getpid())) + QLatin1Char('/');
    for (int attempt = 0; attempt < 5 && programLock_ < 0; ++attempt) {
        QDir().mkpath(folder);
        programLock_ = LockFile(folder + QLatin1String(kLockName));
    }
    programFolder_ = folder;
    return programFolder_;
}

void TempFiles::RemoveDeadPrograms() {
    const QString programs = Root() + QStringLiteral("Programs/");
    const QStringList names = QDir(programs).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        const QString folder = programs + name + QLatin1Char('/');
        // A folder whose lock nobody holds belongs to a program that has ended.
        const int fd = LockFile(folder + QLatin1String(kLockName));
        if (fd < 0)
            continue;
        QDir(folder).removeRecursively();
        ::close(fd);
    }
}

void TempFiles::CleanUp() {
    if (programLock_ >= 0) {
        QDir(programFolder_).removeRecursively();
        ::close(programLock_);
        programLock_ = -1;
    }
    for (const QString& folder : std::as_const(completed_)) {
        if (taskLocks_.contains(folder))
            continue; // this program runs it again
        // Held by another program: it runs the task now. Without the marker: run since, and not
        // completed, so its files still wait to be packed.
        const int fd = LockFile(folder + QLatin1String(kLockName));
        if (fd < 0)
            continue;
        if (QFileInfo::exists(folder + QLatin1String(kPackedName)))
            QDir(folder).removeRecursively();
        ::close(fd);
    }
    completed_.clear();
}
