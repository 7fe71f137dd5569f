/*
 * Keeps two files per page in the task's journal folder, both named after a SHA-1 of the
 * lowercased address: the downloaded text (".htm") and a note (".sum") holding the address and a
 * SHA-1 of the converted text. Begin writes both before the converted page is saved. TextToParse
 * hands back the downloaded text while the file on disk still matches the note. Confirm deletes
 * the entries the queue has recorded, and Clear drops the folder. An empty folder path turns every
 * step into a no-op.
 */
#include "engine/ParseJournal.h"

#include "engine/TTKTask.h"
#include "pages/PageFile.h"
#include "platform/SafeFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QByteArray Digest(const QByteArray& text) {
    return QCryptographicHash::hash(text, QCryptographicHash::Sha1).toHex();
}

QByteArray ReadAll(const QString& path, bool* ok = nullptr) {
    QFile f(path);
    const bool opened = f.open(QIODevice::ReadOnly);
    if (ok)
        *ok = opened;
    return opened ? f.readAll() : QByteArray();
}

} // namespace

ParseJournal ParseJournal::Of(const TTKTask& task) {
    return ParseJournal(QFileInfo(task.FilePath).absolutePath() + "/" + task.TaskName + ".parse/");
}

QString ParseJournal::Base(const QByteArray& url) const {
    // Lowercasing before hashing gives addresses that differ only in ASCII case the same entry
    // files.
    return folder_ + QString::fromLatin1(Digest(url.toLower()));
}

QByteArray ParseJournal::TextToParse(const QByteArray& url, const QByteArray& fileText) const {
    if (folder_.isEmpty())
        return fileText;
    bool ok = false;
    const QByteArray note = ReadAll(Base(url) + ".sum", &ok);
    if (!ok)
        return fileText;
    const qsizetype end = note.indexOf('\n');
    // The note must name this exact address and carry the hash of the current file text. Otherwise
    // the file is not this journal's output (for example the page was fetched again) and is parsed
    // as it stands.
    if (end < 0 || note.left(end) != url || note.mid(end + 1).trimmed() != Digest(fileText))
        return fileText;
    const QByteArray downloaded = ReadAll(Base(url) + ".htm", &ok);
    return ok ? downloaded : fileText;
}

bool ParseJournal::Begin(const QByteArray& url, const QByteArray& downloaded,
                         const QByteArray& converted) const {
    if (folder_.isEmpty())
        return true;
    // The converted text as it will read back from its file.
    const QByteArray note = url + '\n' + Digest(PageTextOf(converted)) + '\n';
    // The ".htm" file is written before the ".sum" note; a stop between them leaves no note, which
    // TextToParse reads first and so ignores the text.
    return WriteFileAtomically(Base(url) + ".htm", downloaded) &&
           WriteFileAtomically(Base(url) + ".sum", note);
}

void ParseJournal::Confirm(const std::function<bool(const QByteArray& url)>& recorded) const {
    if (folder_.isEmpty())
        return;
    QDir dir(folder_);
    const QStringList notes = dir.entryList({"*.sum"}, QDir::Files);
    for (const QString& name : notes) {
        const QByteArray note = ReadAll(dir.filePath(name));
        const QByteArray url = note.left(note.indexOf('\n'));
        // Entries whose address the callback does not accept are kept. An empty or unreadable note
        // gives an empty address, and its files are removed.
        if (!url.isEmpty() && !recorded(url))
            continue;
        const QString base = dir.filePath(name.chopped(4));
        QFile::remove(base + ".htm");
        QFile::remove(base + ".sum");
    }
    // The folder itself goes once no entry is left in it.
    if (dir.isEmpty())
        dir.removeRecursively();
}

void ParseJournal::Clear() const {
    if (!folder_.isEmpty())
        QDir(folder_).removeRecursively();
}
