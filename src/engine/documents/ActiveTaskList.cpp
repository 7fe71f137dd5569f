/*
 * Keeps the active tasks as path and task pairs and stores the paths as a text file. Lookups scan
 * the list and ignore letter case. save writes CR LF lines; readFile splits at LF and trims each
 * line, so the CR is dropped and blank lines are skipped.
 */
#include "engine/documents/ActiveTaskList.h"

#include "platform/SafeFile.h"

#include <QFile>

qsizetype ActiveTaskList::indexOf(const QString& taskPath) const {
    // The first match wins, so a path listed twice in different letter case resolves to its
    // earlier entry.
    for (qsizetype i = 0; i < entries_.size(); ++i)
        if (entries_[i].path.compare(taskPath, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void ActiveTaskList::append(const QString& taskPath, TTKTask* task) {
    entries_.append({taskPath, task});
}

void ActiveTaskList::removeAt(qsizetype index) {
    entries_.removeAt(index);
}

void ActiveTaskList::forgetTask(const TTKTask* task) {
    for (Entry& e : entries_)
        if (e.task == task)
            e.task = nullptr;
}

bool ActiveTaskList::save() const {
    QByteArray text;
    for (const Entry& e : entries_)
        text += QFile::encodeName(e.path) + "\r\n";
    return WriteFileAtomically(filePath_, text);
}

QStringList ActiveTaskList::readFile() const {
    QStringList paths;
    QFile file(filePath_);
    if (!file.open(QIODevice::ReadOnly))
        return paths;
    for (QByteArray line : file.readAll().split('\n')) {
        line = line.trimmed();
        if (!line.isEmpty())
            paths.append(QFile::decodeName(line));
    }
    return paths;
}
