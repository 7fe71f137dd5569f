/*
 * Loads, saves and renames one task kept in an INI-style ".tkt" file, and keeps the application's
 * active-task list in step with its status. Load reads section "Task" and lets the profile read
 * its own section from the same file. Save erases both sections and writes every field again, then
 * updates "ActiveTasks.lst" and raises OnChange. Rename moves the file together with the queue
 * file, the parse journal folder and the temporary folder, and then saves under the new name. The
 * destructor detaches the task from the application so that nothing is left pointing at it.
 */
#include "engine/documents/TTKTask.h"

#include "engine/run/ParseJournal.h"
#include "engine/documents/TTKApp.h"
#include "engine/documents/TempFiles.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "platform/MessageSink.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// The one section name shared by Load and Save.
const QByteArray kSec = "Task";

} // namespace

TTKTask::TTKTask(TTKApp& app, QObject* parent) : QObject(parent), app_(app) {
    // Zeroes the counters and takes the "Zip Last" setting, so a new task starts from the same
    // state as a fresh run.
    Reset();
}

TTKTask::~TTKTask() {
    // The active list may hold this pointer from UpdateActiveList, so it is removed before the
    // object goes.
    ClearQueue();
    app_.ActiveTasks.forgetTask(this);
    if (app_.CurrentTask == this)
        app_.CurrentTask = nullptr;
}

QString TTKTask::StatusText(int code) {
    // Any code outside 0 to 8 gives "Unknown" instead of failing.
    switch (code) {
    case tsUnscheduled:
        return QStringLiteral("Unscheduled");
    case tsScheduled:
        return QStringLiteral("Scheduled");
    case tsDownloading:
        return QStringLiteral("Downloading...");
    case tsStopped:
        return QStringLiteral("Download Stopped");
    case tsIncomplete:
        return QStringLiteral("Incomplete");
    case tsDownloadComplete:
        return QStringLiteral("Download Complete");
    case tsZipped:
        return QStringLiteral("Zipped!");
    case tsTaskComplete:
        return QStringLiteral("Task Complete");
    case tsDeleted:
        return QStringLiteral("Deleted");
    default:
        return QStringLiteral("Unknown");
    }
}

QString TTKTask::ForbiddenNameChars() {
    return QStringLiteral("\\/:*?\"<>|");
}

void TTKTask::Load() {
    const IniFile ini(FilePath);
    // Each date field is parsed with the user's date format and this year.
    const int year = app_.clock().now().date().year();
    auto dateTime = [&](const char* key) {
        return TextToDateTime(ini.readString(kSec, key), app_.dateFormat(), year);
    };
    TaskName =
        QString::fromUtf8(ini.readString(kSec, "Task Name", QFileInfo(FilePath).completeBaseName().toUtf8()));
    URL = ini.readString(kSec, "URL");
    StartPageTitle = ini.readString(kSec, "Start Page Title");
    Server = ini.readString(kSec, "Server");
    CanUpdate = ini.readBool(kSec, "Can Update", false);
    UserName = ini.readString(kSec, "User Name");
    Password = ini.readString(kSec, "Password");
    Comment = ini.readString(kSec, "Comment");
    // Pairs with encodeName in Save, so paths with non-ASCII characters survive the round trip.
    Destination = QFile::decodeName(ini.readString(kSec, "Destination"));
    IntranetMode = ini.readBool(kSec, "Intranet Mode", false);
    Status = ini.readInteger(kSec, "Status", 0);
    Schedule = ini.readString(kSec, "Schedule");
    TotalBytes = ini.readInt64(kSec, "Total Bytes", 0);
    TotalPages = ini.readInteger(kSec, "Total Pages", 0);
    TotalResources = ini.readInteger(kSec, "Total Resources", 0);
    PagesSaved = ini.readInteger(kSec, "Pages Saved", 0);
    ResourcesSaved = ini.readInteger(kSec, "Resources Saved", 0);
    PageErrors = ini.readInteger(kSec, "Page Errors", 0);
    ResourceErrors = ini.readInteger(kSec, "Resource Errors", 0);
    ElapsedTime = dateTime("Elapsed Time");
    LastRun = dateTime("Last Run");
    NextRun = dateTime("Next Run");
    // The path is given to the profile before it reads its section from the same file.
    Profile.FilePath = FilePath;
    Profile.LoadFrom(ini);
}

bool TTKTask::Save() {
    IniFile ini(FilePath);
    // Both sections are erased first, so keys that are no longer written do not linger in the
    // file.
    ini.eraseSection(kSec);
    ini.eraseSection(TTKProfile::kSection);
    auto dateTime = [&](TDateTime value) {
        // A zero date is written as empty text instead of a formatted date.
        return value == 0 ? QByteArray() : DateTimeToText(value, app_.dateFormat());
    };
    ini.writeString(kSec, "Task Name", TaskName.toUtf8());
    ini.writeString(kSec, "URL", URL);
    ini.writeString(kSec, "Start Page Title", StartPageTitle);
    ini.writeString(kSec, "Server", Server);
    ini.writeBool(kSec, "Can Update", CanUpdate);
    ini.writeString(kSec, "User Name", UserName);
    ini.writeString(kSec, "Password", Password);
    ini.writeString(kSec, "Comment", Comment);
    ini.writeString(kSec, "Destination", QFile::encodeName(Destination));
    ini.writeBool(kSec, "Intranet Mode", IntranetMode);
    ini.writeInteger(kSec, "Status", Status);
    ini.writeString(kSec, "Schedule", Schedule);
    ini.writeInteger(kSec, "Total Bytes", TotalBytes);
    ini.writeInteger(kSec, "Total Pages", TotalPages);
    ini.writeInteger(kSec, "Total Resources", TotalResources);
    ini.writeInteger(kSec, "Pages Saved", PagesSaved);
    ini.writeInteger(kSec, "Resources Saved", ResourcesSaved);
    ini.writeInteger(kSec, "Page Errors", PageErrors);
    ini.writeInteger(kSec, "Resource Errors", ResourceErrors);
    ini.writeString(kSec, "Elapsed Time", dateTime(ElapsedTime));
    ini.writeString(kSec, "Last Run", dateTime(LastRun));
    ini.writeString(kSec, "Next Run", dateTime(NextRun));
    Profile.FilePath = FilePath;
    Profile.SaveTo(ini);
    // The active list and OnChange are updated even when writing failed; only the return value
    // reports the failure.
    const bool ok = ini.save();
    UpdateActiveList();
    emit OnChange(this);
    return ok;
}

void TTKTask::UpdateActiveList() {
    ActiveTaskList& list = app_.ActiveTasks;
    const qsizetype index = list.indexOf(FilePath);
    // Only scheduled and downloading tasks are listed, and the list file is saved only when an
    // entry changes; moving from tsDownloading to tsDownloadComplete removes the entry.
    if (Status == tsScheduled || Status == tsDownloading) {
        if (index < 0) {
            list.append(FilePath, this);
            list.save();
        }
    } else if (index >= 0) {
        list.removeAt(index);
        list.save();
    }
}

void TTKTask::Reset() {
    ClearQueue();
    // Status, Schedule, LastRun and NextRun are left as they are, so a fresh run keeps its place
    // in the schedule.
    PagesSaved = ResourcesSaved = PageErrors = ResourceErrors = 0;
    TotalPages = TotalResources = 0;
    TotalBytes = 0;
    RunStart = 0;
    ElapsedTime = 0;
    // Read again on each reset, so a changed setting applies from the next run.
    ZipLast = app_.ReadSetting(QStringLiteral("Zip Last"), false);
}

QByteArray TTKTask::GetUserAgent() {
    // The cached copy is refreshed on each call, so a change in the options reaches the next
    // request.
    UserAgent = app_.ResolvedUserAgent();
    return UserAgent;
}

void TTKTask::ClearQueue() {
    Queue.ClearQueue();
}

bool TTKTask::Rename(const QString& newName) {
    // The folder comes from the current file, so a rename keeps the task in its category folder.
    const QString folder = QFileInfo(FilePath).absolutePath() + "/";
    const QString newPath = folder + newName + ".tkt";
    // Empty, "." and ".." are refused, as is any name holding one of the forbidden characters;
    // "a/b" would otherwise move the file into another folder.
    bool forbidden = newName.isEmpty() || newName == "." || newName == "..";
    for (QChar c : ForbiddenNameChars())
        forbidden = forbidden || newName.contains(c);
    // A target that is the task's own file does not count as existing.
    const bool exists = !forbidden && QFileInfo::exists(newPath) &&
                        QFileInfo(newPath).absoluteFilePath() != QFileInfo(FilePath).absoluteFilePath();
    // When the name was allowed but the rename failed, the message still shows the character rule,
    // because only a clash of names gets its own text.
    if (exists || forbidden || !QFile::rename(FilePath, newPath)) {
        QString text = "Unable to rename task to: " + newPath + "\n";
        if (exists)
            text += "File already exists.";
        else
            text += "A file may not contain any of the following characters: \n" + ForbiddenNameChars();
        app_.messages().error(text);
        return false;
    }
    // Each old name is derived from FilePath or TaskName, so all of them are captured before those
    // two change.
    const QString oldQueue = Queue.GetQueueFileName();
    // chopped(1) drops the folder's trailing separator, so the path names the directory itself for
    // the exists test and the rename.
    const QString oldJournal = ParseJournal::Of(*this).folder().chopped(1);
    const QString oldPath = FilePath;
    const QString oldTempFolder = app_.tempFiles().TaskFolder(*this);
    TaskName = newName;
    FilePath = newPath;
    // Clears the cached name, so the next GetQueueFileName is derived from the new path.
    Queue.ForgetQueueFileName();
    if (QFile::exists(oldQueue))
        QFile::rename(oldQueue, Queue.GetQueueFileName());
    // Pages converted but not yet recorded must still find their downloads under the new name.
    if (QFileInfo::exists(oldJournal))
        QDir().rename(oldJournal, ParseJournal::Of(*this).folder().chopped(1));
    // So must the downloads of a zip-mode task that wait to be packed.
    app_.tempFiles().MoveTask(oldTempFolder, *this);
    // The active list names the task by its file.
    const qsizetype index = app_.ActiveTasks.indexOf(oldPath);
    // The old entry is only removed here; the Save below adds the new path again if the status is
    // scheduled or downloading.
    if (index >= 0) {
        app_.ActiveTasks.removeAt(index);
        app_.ActiveTasks.save();
    }
    // Writes the file under its new name and raises OnChange; whether that write succeeded is not
    // checked here.
    Save();
    return true;
}
