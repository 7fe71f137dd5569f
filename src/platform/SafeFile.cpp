/*
 * Replaces a file's content in one step by one of two routes, chosen by durability. The kill-safe
 * route builds the content in an unnamed file in the target's folder and names it over the target;
 * the on-disk route uses QSaveFile. Both run the content writer first, then the test hook, then
 * the commit, so a failure at any earlier step leaves the target as it was.
 */
#include "platform/SafeFile.h"

#include "platform/UnnamedFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {
std::function<void(const QString&)>& BeforeCommitHook() {
    static std::function<void(const QString&)> hook;
    return hook;
}
} // namespace

void SetBeforeCommitHookForTesting(std::function<void(const QString& path)> hook) {
    BeforeCommitHook() = std::move(hook);
}

namespace {

using Writer = std::function<bool(QIODevice& out)>;

// Falls back to a fixed message when the device has none, as when the writer gave up without a
// device error.
void SetDeviceError(QString* error, const QIODevice& device) {
    if (error)
        *error = device.errorString().isEmpty() ? QStringLiteral("Write error") : device.errorString();
}

bool WriteKillSafe(const QString& path, const Writer& write, QString* error) {
    UnnamedFile file;
    if (!file.Open(QFileInfo(path).absolutePath(), error))
        return false;
    if (!write(file.File()) || !file.File().flush()) {
        SetDeviceError(error, file.File());
        return false;
    }
    if (BeforeCommitHook())
        BeforeCommitHook()(path);
    return file.CommitTo(path, error);
}

bool WriteToDisk(const QString& path, const Writer& write, QString* error) {
    const QFileInfo info(path);
    // QSaveFile puts its temporary file in the target's folder, so that folder must exist before
    // open.
    if (!QDir().mkpath(info.absolutePath())) {
        if (error)
            *error = QStringLiteral("Unable to create directory");
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    if (!write(file)) {
        SetDeviceError(error, file);
        // Drops the temporary file so nothing replaces the target.
        file.cancelWriting();
        return false;
    }
    if (BeforeCommitHook())
        BeforeCommitHook()(path);
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace

bool WriteFileAtomically(const QString& path, const Writer& write, QString* error, Durability durability) {
    return durability == Durability::KillSafe ? WriteKillSafe(path, write, error) : WriteToDisk(path, write, error);
}

bool WriteFileAtomically(const QString& path, const QByteArray& data, QString* error, Durability durability) {
    // Succeeds only when every byte was written; a short write counts as a failure.
    return WriteFileAtomically(
        path, [&data](QIODevice& out) { return out.write(data) == data.size(); }, error, durability);
}

bool KeepBackupCopy(const QString& path) {
    const QString backup = path + QStringLiteral(".bak");
    // QFile::copy refuses to overwrite, so the older copy goes first; a missing `path` makes the
    // copy fail.
    QFile::remove(backup);
    return QFile::copy(path, backup);
}
