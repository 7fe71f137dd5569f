/*
 * Places an item's local file under the task's destination folder in intranet mode, else under the
 * application's temp folder, with the item's URL giving both its folder and its name.
 */
#include "engine/ItemFiles.h"

#include "engine/TTKApp.h"
#include "engine/TTKQItem.h"
#include "engine/TTKTask.h"
#include "pages/LocalNames.h"
#include "pages/UrlUtils.h"

QString TaskRootFolder(TTKApp& app, const TTKTask& task) {
    return task.IntranetMode ? WithTrailingSlash(task.Destination) : app.GetTempFolder();
}

QString ItemLocalFile(TTKApp& app, const TTKTask& task, const TTKQItem& item) {
    return LocalFileName(TaskRootFolder(app, task), UrlDirectory(item.URL), item.URL);
}
