/*
 * Carries out the commands that run tasks: get, run, report and daemon. get reads its arguments
 * into a QuickTaskRequest plus optional profile overrides and creates a new task, while run loads
 * an existing task file and picks its run mode. Both make the task due now, add it to a
 * TaskDaemon's list and hand over to RunToTheEnd. RunToTheEnd runs the Qt event loop until the run
 * ends, is refused or the daemon finishes, then RunExitStatus turns the outcome into an exit
 * status. Options such as --fast, --https and --priority change the shared TTKApp object directly.
 */
#include "app/cli/CliRunCommands.h"

#include "app/cli/CliProgress.h"
#include "engine/run/EngineContext.h"
#include "engine/run/QuickTask.h"
#include "engine/documents/TTKApp.h"
#include "engine/queue/TTKQItem.h"
#include "engine/documents/TTKTask.h"
#include "engine/run/TThreadDownload.h"
#include "engine/run/TarvikEngine.h"
#include "pages/ErrorReport.h"
#include "pages/UrlUtils.h"
#include "platform/CommaText.h"
#include "schedule/TaskDaemon.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace tarvik::cli {

namespace {

// How a run that has ended is told to a script, with a line beside the completion message when
// the copy is not whole.
// `startFailure` is what the connection said when the start page's transfer failed without a
// reply; the item keeps no result then.
int RunExitStatus(CliCall& call, TTKTask* task, bool ended, const QString& startFailure) {
    // A run that never reported its end (an interrupt, a refusal) or ended in any status other
    // than complete or zipped counts as stopped.
    if (!ended || (task->Status != tsTaskComplete && task->Status != tsZipped)) {
        call.err << "tarvik-cli: " << TTKTask::StatusText(task->Status) << ": " << task->FilePath << "\n";
        return kExitStopped;
    }
    // Item 0 is the start page; if it is in error the run copied nothing, and this is checked
    // before the error counts so that case gets its own status.
    if (TTKQItem* start = task->Queue.Item(0); start && start->State == qsError) {
        task->Queue.LoadDetails(start);
        // The item's stored result comes first, then the text caught from transferFailed, and "no
        // reply" when both are empty.
        const QString result = start->Result.isEmpty() ? startFailure : QString::fromLatin1(start->Result.get());
        call.err << "tarvik-cli: nothing copied: the start page " << start->URL.get() << " failed: "
                 << (result.isEmpty() ? QStringLiteral("no reply") : result) << "\n";
        return kExitNothingCopied;
    }
    const int failed = task->PageErrors + task->ResourceErrors;
    if (failed > 0) {
        call.err << "tarvik-cli: " << failed << (failed == 1 ? " item" : " items")
                 << " not found; \"tarvik-cli report " << task->FilePath << "\" lists them\n";
        return kExitFailedItems;
    }
    return kExitCompleted;
}

// Runs `task` (already listed and due) to its end through the scheduler tick and run control, and
// returns the exit status that tells how it ended.
int RunToTheEnd(CliCall& call, TarvikEngine& engine, TaskDaemon& daemon, TTKTask* task) {
    // Everything the lambdas below capture by reference lives on this frame, and the event loop
    // runs inside this call, so they stay valid while they can fire.
    CliProgress progress(call.out, engine, *task);
    bool ended = false;
    QString startFailure;
    // Records the failure text of this task's start page only; if it fails more than once, the
    // last text wins.
    QObject::connect(&engine.Dispatcher(), &TThreadDownload::transferFailed, &daemon,
                     [&](TTKQItem* item, const QString& status) {
                         if (item->Task == task && item->Number() == 0)
                             startFailure = status;
                     });
    // ended is set only for this task, but any run end closes the progress line.
    QObject::connect(&engine.Runner(), &TaskRunner::runEnded, &daemon, [&](TTKTask* t) {
        if (t == task)
            ended = true;
        progress.Finish(); // the line ends before the completion message
    });
    // The completion message follows the end of the run in the same call; quit after it.
    QObject::connect(&engine.Runner(), &TaskRunner::runEnded, &daemon, [&] {
        // The quit is posted to the event loop, so it runs after the current signal delivery; any
        // task's run end leads to it.
        QMetaObject::invokeMethod(
            &daemon, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
    });
    // When the daemon finishes without a run end, for instance after Ctrl-C, ended stays false and
    // the exit status is the stopped one.
    QObject::connect(&daemon, &TaskDaemon::finished, &daemon, [] { QCoreApplication::quit(); });
    // A refused run of this task also leaves ended false, so it reports as stopped.
    QObject::connect(&engine.Runner(), &TaskRunner::runRefused, &daemon, [task](TTKTask* t) {
        if (t == task)
            QCoreApplication::quit();
    });
    daemon.StopOnInterrupt();
    daemon.list().RunOnly(task);
    daemon.Start();
    progress.Start();
    QCoreApplication::exec();
    // Called again in case the loop ended without runEnded; after an earlier Finish it prints
    // nothing.
    progress.Finish();
    // Output is flushed before RunExitStatus writes to the error stream, so the two appear in
    // order.
    call.out.flush();
    return RunExitStatus(call, task, ended, startFailure);
}

// Moves i onto the value it takes; when the option is the last argument, i stays put and false is
// returned.
bool TakeValue(QStringList& args, int& i, QString& value) {
    if (i + 1 >= args.size())
        return false;
    value = args[++i];
    return true;
}

int Usage(CliCall& call, const QString& problem) {
    call.err << "tarvik-cli: " << problem << "\n";
    return kExitBadInput;
}

// An https address while secure sites are off: one line that says how to allow them.
bool RefuseSecure(CliCall& call, const QByteArray& url) {
    if (!IsSecureURL(url.trimmed()) || call.engine.app().AllowSecureSites)
        return false;
    call.err << "tarvik-cli: secure sites (https) are off: add --https, or tick \"Allow Secure Sites\" "
                "on the Connection page of the Options\n";
    return true;
}

// The numbers become PageLocation and ResourceLocation; -1 marks a word it does not know.
int LocationOf(const QString& text) {
    if (text == "dir" || text == "directory")
        return 0;
    if (text == "site")
        return 1;
    if (text == "anywhere")
        return 2;
    return -1;
}

} // namespace

int RunGetCommand(CliCall& call) {
    TTKApp& app = call.engine.app();
    QStringList args = call.args;
    QuickTaskRequest request;
    // Defaults: the last category, and an intranet copy when the save mode is 1.
    request.Category = app.LastCategory;
    request.Intranet = app.GetSaveMode() == 1;
    QString intranetFolder, zipFile, profileName;
    // 0 connections keeps the pool's setting and priority -1 keeps the app's.
    int connections = 0, priority = -1;
    // Profile settings given directly make a profile of the task's own.
    struct Custom {
        std::optional<int> depth, pages, resources, aggressive;
        QList<QByteArray> include, exclude, types;
        bool typesGiven = false;
    } custom;
    bool customGiven = false;
    // One pass over the arguments: options and the address may come in any order, and the first
    // word that is not an option is the address.
    for (int i = 0; i < args.size(); ++i) {
        const QString a = args[i];
        QString v;
        bool ok = true;
        if (a == "--profile") {
            ok = TakeValue(args, i, profileName);
        } else if (a == "--intranet") {
            request.Intranet = true;
            // The folder is optional: a following argument is it when it reads as a path, or
            // when the address has been given already.
            if (i + 1 < args.size() && !args[i + 1].startsWith("--") &&
                (!request.URL.isEmpty() || args[i + 1].startsWith('/') || args[i + 1].startsWith('.')))
                intranetFolder = args[++i];
        } else if (a == "--zip") {
            // The later of --zip and --intranet wins, since each sets Intranet its own way.
            request.Intranet = false;
            ok = TakeValue(args, i, zipFile);
        } else if (a == "--connections") {
            // A value that is not a number reads as 0 and fails the range check; e.g. 20 also
            // fails because the limit is 16.
            ok = TakeValue(args, i, v) && (connections = v.toInt()) >= 1 && connections <= 16;
        } else if (a == "--priority") {
            ok = TakeValue(args, i, v);
            bool number = false;
            priority = v.toInt(&number);
            ok = ok && number && priority >= 0 && priority <= 10;
        } else if (a == "--fast") {
            app.FastProtocol = true; // for this run only
        } else if (a == "--map") {
            request.MapOnly = true;
        } else if (a == "--https") {
            app.AllowSecureSites = true; // for this run only
        } else if (a == "--category") {
            // The category must be one folder name: not empty, no slash, and not "." or "..".
            ok = TakeValue(args, i, request.Category) && !request.Category.isEmpty() &&
                 !request.Category.contains('/') && request.Category != "." && request.Category != "..";
        } else if (a == "--depth") {
            bool number = false;
            ok = TakeValue(args, i, v);
            custom.depth = v.toInt(&number);
            ok = ok && number;
            customGiven = true;
        } else if (a == "--pages" || a == "--resources") {
            ok = TakeValue(args, i, v) && LocationOf(v) >= 0;
            (a == "--pages" ? custom.pages : custom.resources) = LocationOf(v);
            customGiven = true;
        } else if (a == "--aggressive") {
            ok = TakeValue(args, i, v) && (v == "0" || v == "1" || v == "2");
            custom.aggressive = v.toInt();
            customGiven = true;
        } else if (a == "--include" || a == "--exclude") {
            ok = TakeValue(args, i, v);
            (a == "--include" ? custom.include : custom.exclude).append(v.toLatin1());
            customGiven = true;
        } else if (a == "--types") {
            ok = TakeValue(args, i, v);
            // Each type gets a leading dot and is lowercased, e.g. "html,.JPG" gives ".html" and
            // ".jpg"; an empty list still replaces the profile's types.
            for (const QString& t : v.split(',', Qt::SkipEmptyParts))
                custom.types.append((t.startsWith('.') ? t : "." + t).toLower().toLatin1());
            custom.typesGiven = true;
            customGiven = true;
        } else if (a.startsWith("--")) {
            return Usage(call, "unknown option: " + a);
        } else if (request.URL.isEmpty()) {
            request.URL = a.toLatin1();
        } else {
            return Usage(call, "more than one address: " + a);
        }
        if (!ok)
            return Usage(call, "a bad value for " + a);
    }
    if (request.URL.isEmpty())
        return Usage(call, "get needs an address");
    if (RefuseSecure(call, request.URL))
        return kExitBadInput;
    // With no --profile, "Whole Site" is used when it is listed; otherwise the name stays empty
    // and the task is later named "Custom".
    if (profileName.isEmpty()) {
        const QStringList named = TTKProfile::ListNamed(app.ProfilesFolder);
        profileName = named.contains("Whole Site") ? "Whole Site" : QString();
    } else if (!TTKProfile::ListNamed(app.ProfilesFolder).contains(profileName)) {
        return Usage(call, "no profile named " + profileName);
    }
    // A profile of the task's own still needs a valid address: there is no editor to mend it.
    request.ProfileName = profileName.isEmpty() ? QStringLiteral("Whole Site") : profileName;
    if (!zipFile.isEmpty())
        request.TargetArchive = QFileInfo(zipFile).absoluteFilePath();
    // On failure the error text from CreateQuickTask is printed as it is.
    QuickTaskResult made = CreateQuickTask(app, request);
    if (!made.Task) {
        call.err << made.Error << "\n";
        return kExitBadInput;
    }
    // From here the task is held by raw pointer; it is deleted here only when AddTask fails.
    TTKTask* task = made.Task.release();
    if (profileName.isEmpty())
        task->Profile.ProfileName = "Custom";
    if (!zipFile.isEmpty())
        task->Profile.UseStartPageTitle = false;
    // Made absolute with a trailing slash so a relative folder is resolved against the current
    // directory.
    if (!intranetFolder.isEmpty())
        task->Destination = WithTrailingSlash(QDir(intranetFolder).absolutePath());
    if (customGiven) {
        TTKProfile& p = task->Profile;
        p.ProfileName = "Custom";
        // Only the fields that were given replace the profile's, while include and exclude filters
        // are added to those it has.
        if (custom.depth)
            p.Depth = *custom.depth;
        if (custom.pages)
            p.PageLocation = quint8(*custom.pages);
        if (custom.resources)
            p.ResourceLocation = quint8(*custom.resources);
        if (custom.aggressive)
            p.AggressiveParser = quint8(*custom.aggressive);
        p.URLFiltersInclude += custom.include;
        p.URLFiltersExclude += custom.exclude;
        if (custom.typesGiven)
            p.FileTypes = custom.types;
    }
    if (priority >= 0)
        app.Priority = priority; // for this run only
    // "Now" and tsScheduled make the task due at once for the daemon.
    task->Schedule = "Now";
    task->Status = tsScheduled;

    TarvikEngine engine(app);
    if (connections > 0)
        engine.Pool().SetConnections(connections, false);
    TaskDaemon daemon(app, engine.Runner());
    if (!daemon.list().AddTask(task)) {
        delete task;
        call.err << "tarvik-cli: the task could not be saved\n";
        return kExitFailed;
    }
    // The task path is printed before the run starts, so a script can use it with "run" or
    // "report" later.
    call.out << "Task: " << task->FilePath << "\n";
    call.out.flush();
    return RunToTheEnd(call, engine, daemon, task);
}

int RunRunCommand(CliCall& call) {
    TTKApp& app = call.engine.app();
    // mode is only used when --mode was given; otherwise the mode comes from whether the task ran
    // before.
    QString path, mode = "restart";
    bool modeGiven = false;
    for (int i = 0; i < call.args.size(); ++i) {
        if (call.args[i] == "--fast") {
            app.FastProtocol = true; // for this run only
        } else if (call.args[i] == "--mode") {
            if (!TakeValue(call.args, i, mode))
                return Usage(call, "--mode needs a value");
            modeGiven = true;
        } else if (call.args[i] == "--https") {
            app.AllowSecureSites = true; // for this run only
        } else if (path.isEmpty()) {
            // The path is made absolute before the task loads it.
            path = QFileInfo(call.args[i]).absoluteFilePath();
        } else {
            return Usage(call, "more than one task file");
        }
    }
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return Usage(call, "run needs an existing task file");
    // Maps the command-line words onto the run modes.
    const QMap<QString, int> modes = {{"restart", rmRestart},
                                      {"resume", rmResume},
                                      {"update", rmSmartUpdate},
                                      {"retry", rmSmartRecovery},
                                      {"map", rmMap}};
    if (!modes.contains(mode))
        return Usage(call, "unknown mode: " + mode + " (restart, resume, update, retry or map)");
    auto* task = new TTKTask(app);
    task->FilePath = path;
    task->Load();
    if (RefuseSecure(call, task->URL)) {
        delete task;
        return kExitBadInput;
    }
    // A task that ran before resumes unless told otherwise.
    const bool ranBefore = QFileInfo::exists(task->Queue.GetQueueFileName());
    // E.g. with no --mode, a task whose queue file exists resumes, and one without it restarts.
    task->RunMode = quint8(modeGiven ? modes[mode] : (ranBefore ? rmResume : rmRestart));
    task->Schedule = "Now";
    task->Status = tsScheduled;
    TarvikEngine engine(app);
    TaskDaemon daemon(app, engine.Runner());
    if (!daemon.list().AddTask(task)) {
        delete task;
        call.err << "tarvik-cli: the task could not be saved\n";
        return kExitFailed;
    }
    return RunToTheEnd(call, engine, daemon, task);
}

// Takes exactly one argument, which must be an existing file.
int RunReportCommand(CliCall& call) {
    if (call.args.size() != 1 || !QFileInfo(call.args[0]).isFile())
        return Usage(call, "report needs an existing task file");
    TTKApp& app = call.engine.app();
    TTKTask task(app);
    task.FilePath = QFileInfo(call.args[0]).absoluteFilePath();
    task.Load();
    const QString queueFile = task.Queue.GetQueueFileName();
    QString error;
    // The report is built from the task's queue file; an empty result means it failed, and error
    // holds the reason.
    const QString report =
        WriteErrorReport(queueFile, task.TaskName, task.StartPageTitle, app.GetTempFolder(), &error);
    if (report.isEmpty()) {
        call.err << error << "\n";
        return kExitFailed;
    }
    call.out << report << "\n";
    return 0;
}

// Runs the scheduler until it finishes or Ctrl-C ends it, printing a line when each run starts and
// ends; the exit code is the event loop's.
int RunDaemonCommand(CliCall& call) {
    TTKApp& app = call.engine.app();
    TarvikEngine engine(app);
    TaskDaemon daemon(app, engine.Runner());
    QObject::connect(&daemon, &TaskDaemon::finished, &daemon, [] { QCoreApplication::quit(); });
    QObject::connect(&engine.Runner(), &TaskRunner::runStarted, &daemon, [&](TTKTask* task) {
        call.out << "Started: " << task->FilePath << "\n" << Qt::flush;
    });
    QObject::connect(&engine.Runner(), &TaskRunner::runEnded, &daemon, [&](TTKTask* task) {
        call.out << TTKTask::StatusText(task->Status) << ": " << task->FilePath << "\n" << Qt::flush;
    });
    daemon.StopOnInterrupt();
    daemon.Start();
    call.out << "Waiting for scheduled tasks; Ctrl-C ends.\n" << Qt::flush;
    return QCoreApplication::exec();
}

} // namespace tarvik::cli
