#include "platform/CreatedFolders.h"

#include <QFile>

#include <cerrno>
#include <sys/stat.h>

namespace {

bool Within(const QString& folder, const QString& top) {
    return folder.startsWith(top) && (folder.size() == top.size() || folder.at(top.size()) == QLatin1Char('/'));
}

} // namespace

bool CreatedFolders::MakePath(const QString& folder) {
    QString path = folder;
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    // Made from the nearest existing parent down; the first folder this call makes is the top
    // of what it made. A folder another thread makes meanwhile is simply found existing.
    QStringList missing;
    QString at = path;
    for (;;) {
        if (::mkdir(QFile::encodeName(at).constData(), 0777) == 0)
            break;
        const int error = errno;
        if (error == EEXIST) {
            if (missing.isEmpty())
                return true; // made meanwhile by someone else, nothing made here
            at.clear();
            break;
        }
        const qsizetype slash = at.lastIndexOf(QLatin1Char('/'));
        if (error != ENOENT || slash <= 0)
            return false;
        missing.prepend(at);
        at.truncate(slash);
    }
    QString top = at;
    for (const QString& child : std::as_const(missing)) {
        if (::mkdir(QFile::encodeName(child).constData(), 0777) == 0) {
            if (top.isEmpty())
                top = child;
        } else if (errno != EEXIST) {
            return false;
        }
    }
    if (top.isEmpty() || Contains(top))
        return true;
    std::lock_guard lock(mutex_);
    if (tops_.size() < kMostKept)
        tops_.append(top);
    return true;
}

bool CreatedFolders::Contains(const QString& folder) const {
    std::lock_guard lock(mutex_);
    for (const QString& top : tops_)
        if (Within(folder, top))
            return true;
    return false;
}
