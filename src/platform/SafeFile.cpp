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

bool WriteKillSafe(const QString& path, const QByteArray& data, QString* error) {
    UnnamedFile file;
    if (!file.Open(QFileInfo(path).absolutePath(), error))
        return false;
    if (file.File().write(data) != data.size()) {
        if (error)
            *error = file.File().errorString();
        return false;
    }
    if (BeforeCommitHook())
        BeforeCommitHook()(path);
    return file.CommitTo(path, error);
}

} // namespace

bool WriteFileAtomically(const QString& path, const QByteArray& data, QString* error, Durability durability) {
    if (durability == Durability::KillSafe)
        return WriteKillSafe(path, data, error);
    const QFileInfo info(path);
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
    if (file.write(data) != data.size()) {
        if (error)
            *error = file.errorString();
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

bool KeepBackupCopy(const QString& path) {
    const QString backup = path + QStringLiteral(".bak");
    QFile::remove(backup);
    return QFile::copy(path, backup);
}
