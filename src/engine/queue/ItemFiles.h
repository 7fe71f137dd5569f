#pragma once

#include <QByteArray>
#include <QString>

class TTKApp;
class TTKQItem;
class TTKTask;

// The folder a task's copy is saved under: the destination in Personal Intranet mode, the task's
// own folder below the temporary folder (packed into the archive later) in archive mode. Ends
// with "/".
QString TaskRootFolder(TTKApp& app, const TTKTask& task);

// The full path of the file an item is saved to: named from its address under the task's root
// folder, with the item's directory as the base.
QString ItemLocalFile(TTKApp& app, const TTKTask& task, const TTKQItem& item);
// The same from the task's root folder (TaskRootFolder) and the item's address.
QString ItemLocalFile(const QString& rootFolder, const QByteArray& url);
