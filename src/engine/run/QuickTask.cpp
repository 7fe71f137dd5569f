#include "engine/run/QuickTask.h"

#include "engine/documents/TTKApp.h"
#include "engine/documents/TTKTask.h"
#include "pages/LocalNames.h"
#include "pages/UrlUtils.h"
#include "platform/IniFile.h"

#include <QFileInfo>

QString SecureSitesOffText() {
    return QStringLiteral("Secure sites (https) are off.\nTick \"Allow Secure Sites\" on the Connection page "
                          "of the Options to copy them.");
}

QuickTaskResult CreateQuickTask(TTKApp& app, const QuickTaskRequest& request) {
    QuickTaskResult result;
    if (!app.AllowSecureSites && IsSecureURL(request.URL.trimmed())) {
        result.Error = SecureSitesOffText();
        return result;
    }
    const bool named = !request.ProfileName.isEmpty() && request.ProfileName != QLatin1String("Custom");
    // The task holds the completed address ("http://" added to a bare host name), as the task
    // editor would store it: the copy is named and fetched from that address. With a profile of
    // the task's own an address that is no http address stays as typed, for the editor to refuse.
    QByteArray url = request.URL;
    QByteArray normalised = url;
    const bool valid = !url.trimmed().isEmpty() && NormalizeHttpURL(normalised, app.AllowSecureSites);
    if (valid) {
        url = normalised;
    } else if (named) {
        result.Error = QStringLiteral("Invalid URL.");
        return result;
    }
    auto task = std::make_unique<TTKTask>(app);
    const QString folder = app.TasksFolder + request.Category + "/";
    QString name = QString::fromLatin1(TaskNameFromURL(url));
    if (name.isEmpty())
        name = QStringLiteral("Task");
    const QString path = UniqueFileName(folder + name + ".tkt");
    task->TaskName = QFileInfo(path).completeBaseName();
    task->FilePath = path;
    task->Category = request.Category;
    task->URL = url;
    task->IntranetMode = request.Intranet;
    if (request.MapOnly)
        task->RunMode = rmMap;
    if (named) {
        task->Profile.FilePath = TTKProfile::NamedPath(app.ProfilesFolder, request.ProfileName);
        task->Profile.Load();
    } else {
        task->Profile.LoadFrom(IniFile());
        task->Profile.ProfileName = "Custom";
    }
    if (!request.TargetArchive.isEmpty() && !request.Intranet) {
        // The archive keeps its name.
        task->Profile.UseStartPageTitle = false;
        task->Destination = request.TargetArchive;
    } else if (request.Intranet) {
        task->Destination = app.GetIntranetFolder();
    } else {
        task->Destination = UniqueFileName(app.GetDownloadsFolder() + task->TaskName + ".zip");
    }
    result.Task = std::move(task);
    return result;
}
