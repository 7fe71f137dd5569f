#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

class QIODevice;

// Every file the program rewrites goes through here: the new content is written to a temporary
// file beside the target and renamed over it, so a crash leaves the old or the new version and
// never a torn or empty file.

// How safe a written file is. Settings, tasks and queues are flushed to the disk before they
// replace the old file, so they survive a power cut too. Downloaded and converted pages are only
// kept whole if the program is killed: they are many, they can be fetched again, and a flush per
// file would cost more than the download.
enum class Durability { ToDisk, KillSafe };

// Writes `data` to `path`, creating missing parent folders. Returns false (with a reason in
// `error` when given) if anything fails; the old file is then untouched.
bool WriteFileAtomically(const QString& path, const QByteArray& data, QString* error = nullptr,
                         Durability durability = Durability::ToDisk);

// The same for content too large to hold twice in memory: `write` writes it into the device
// given (buffered; false when it failed or gave up).
bool WriteFileAtomically(const QString& path, const std::function<bool(QIODevice& out)>& write,
                         QString* error = nullptr, Durability durability = Durability::ToDisk);

// Copies `path` to `path` + ".bak" (replacing an older copy). Used before a file that could not be
// read is overwritten, so that its content is never lost.
bool KeepBackupCopy(const QString& path);

// Test hook: called after the temporary file is complete and before it replaces the target.
void SetBeforeCommitHookForTesting(std::function<void(const QString& path)> hook);
