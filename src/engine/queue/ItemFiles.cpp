/*
 * Builds the path an item is saved to: the task's mode picks the root folder, then the item's
 * address names the file below it.
 */
#include "engine/queue/ItemFiles.h"

#include "engine/documents/TTKApp.h"
#include "engine/queue/TTKQItem.h"
#include "engine/documents/TTKTask.h"
#include "engine/documents/TempFiles.h"
#include "pages/LocalNames.h"
#include "pages/UrlUtils.h"

QString TaskRootFolder(TTKApp& app, const TTKTask& task) {
    // Intranet mode saves straight into the destination; otherwise the task's temporary folder is
    // used.
    return task.IntranetMode ? WithTrailingSlash(task.Destination) : app.tempFiles().TaskFolder(task);
}

QString ItemLocalFile(TTKApp& app, const TTKTask& task, const TTKQItem& item) {
    return ItemLocalFile(TaskRootFolder(app, task), item.URL);
}

QString ItemLocalFile(const QString& rootFolder, const QByteArray& url) {
    return LocalFileName(rootFolder, UrlDirectory(url), url);
}
