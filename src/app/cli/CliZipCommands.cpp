/*
 * Parses the zip subcommand's arguments into ZipArguments, then drives a ZipArchives model on the
 * engine's application to list, add, extract or delete entries, turning results into exit codes.
 * Options may stand anywhere among the plain words: the first plain word is the action, the second
 * the archive, the rest are names. Every action except add needs an existing archive that a
 * separate probe component can read before the model opens it. Bad input prints usage and returns
 * kExitBadInput.
 */
#include "app/cli/CliCommand.h"

#include "archive/ZipNameMatcher.h"
#include "archive/ZipResult.h"
#include "engine/run/EngineContext.h"
#include "engine/documents/TTKApp.h"
#include "engine/archives/ZipArchives.h"
#include "platform/MessageSink.h"

#include <QDir>
#include <QFileInfo>

namespace tarvik::cli {

namespace {

struct ZipArguments {
    QString action;
    QString archive;
    QStringList names;
    bool recurse = false;
    bool noPaths = false;
    bool overwrite = false;
    // 0 by default, 1 after --freshen and 2 after --update; when both are given, the later one
    // wins.
    int mode = 0;
    int level = 6;
};

int Usage(CliCall& call, const QString& problem) {
    call.err << "tarvik-cli zip: " << problem << "\n"
             << "Usage: tarvik-cli zip list ARCHIVE [NAME...]\n"
             << "       tarvik-cli zip add ARCHIVE FILE... [--recurse] [--no-paths] [--freshen | --update]"
                " [--level 0-9]\n"
             << "       tarvik-cli zip extract ARCHIVE FOLDER [NAME...] [--overwrite] [--no-paths]\n"
             << "       tarvik-cli zip delete ARCHIVE NAME...\n";
    return kExitBadInput;
}

// Returns false with a problem text at the first bad option; for example 'list --level 12 a.zip'
// stops at the level check before the action is looked at.
bool Parse(CliCall& call, ZipArguments& a, QString& problem) {
    QStringList plain;
    for (int i = 0; i < call.args.size(); ++i) {
        const QString& arg = call.args[i];
        if (arg == "--recurse")
            a.recurse = true;
        else if (arg == "--no-paths")
            a.noPaths = true;
        else if (arg == "--overwrite")
            a.overwrite = true;
        else if (arg == "--freshen")
            a.mode = 1;
        else if (arg == "--update")
            a.mode = 2;
        else if (arg == "--level") {
            bool ok = false;
            // value() gives an empty string past the end, so a trailing --level fails toInt and
            // gets the same problem text as an out-of-range number; the value word is consumed and
            // never becomes a plain word.
            a.level = call.args.value(++i).toInt(&ok);
            if (!ok || a.level < 0 || a.level > 9) {
                problem = "--level takes a number from 0 to 9";
                return false;
            }
        } else if (arg.startsWith("--")) {
            problem = "unknown option " + arg;
            return false;
        } else {
            plain.append(arg);
        }
    }
    if (plain.size() < 2) {
        problem = "an action and an archive are required";
        return false;
    }
    a.action = plain[0];
    // The archive is made absolute against the current folder; names stay as typed.
    a.archive = QFileInfo(plain[1]).absoluteFilePath();
    a.names = plain.mid(2);
    return true;
}

// Done when the command's operation succeeded (possibly with a notice), failed when it did not.
int ExitCode(int reported) {
    // Only the value 2 maps to kExitFailed; any other value from the model's command counts as
    // completed.
    return reported == 2 ? kExitFailed : kExitCompleted;
}

// Whether the existing file is an archive the component can read. A file that is not (or no longer)
// one gets the component's result reported, and no command goes on to list it as empty, extract
// nothing from it or write over it.
bool ReadableArchive(CliCall& call, const QString& archive, const QString& verb) {
    // A separate component probes the file, so the model is not touched until the archive is known
    // to be readable; with event processing off it lists straight through.
    TXceedZip probe;
    probe.ProcessEvents = false;
    probe.ZipFileName = archive;
    const int code = probe.ListFiles();
    switch (code) {
    case ZipResult::Success:
    case ZipResult::NothingToDo:
    case ZipResult::EmptyArchive:
        return true;
    default:
        ReportZipResult(call.engine.app().messages(), code, verb);
        return false;
    }
}

int List(CliCall& call, ZipArchives& model, const ZipArguments& a) {
    model.OpenZip(a.archive);
    const ZipNameMatcher matcher(a.names);
    call.out << "Name\tSize\tPacked\tRatio\tModified\tPath\tComment\n";
    int count = 0;
    qint64 size = 0;
    qint64 packed = 0;
    for (const ZipListRow& row : model.Rows()) {
        // The filter sees the entry's path plus name, so a pattern is matched against the full
        // stored name.
        if (!matcher.matches(row.Path + row.Name))
            continue;
        call.out << row.Name << "\t" << row.Size << "\t" << row.Packed << "\t" << row.Ratio << "%\t"
                 << row.Modified.toString("yyyy-MM-dd hh:mm:ss") << "\t" << row.Path << "\t" << row.Comment
                 << "\n";
        ++count;
        size += row.Size;
        packed += row.Packed;
    }
    // The listed totals are set on the model before StatusTotals is written.
    model.ListedCount = count;
    model.ListedSize = size;
    model.ListedPacked = packed;
    call.out << model.StatusTotals() << "\n";
    return 0;
}

} // namespace

int RunZipCommand(CliCall& call) {
    ZipArguments a;
    QString problem;
    if (!Parse(call, a, problem))
        return Usage(call, problem);
    TTKApp& app = call.engine.app();
    ZipArchives model(app);
    model.Zip.ProcessEvents = false;
    model.Zip.Compression = a.level;
    // Existence decides add's path: an existing archive must be readable and is opened, a missing
    // one is created.
    const bool exists = QFileInfo(a.archive).isFile();

    if (a.action == "add") {
        if (a.names.isEmpty())
            return Usage(call, "no files to add");
        if (exists && !ReadableArchive(call, a.archive, QStringLiteral("adding")))
            return kExitFailed;
        if (exists)
            model.OpenZip(a.archive);
        else
            model.CreateZip(a.archive);
        model.Zip.Recurse = a.recurse;
        model.Zip.UsePaths = !a.noPaths;
        return ExitCode(model.AddUserFiles(a.names, a.mode));
    }
    // This check follows add and precedes the existence check, so an unknown action is reported as
    // usage even when the archive is missing.
    if (a.action != "list" && a.action != "extract" && a.action != "delete")
        return Usage(call, "unknown action " + a.action);
    if (!exists) {
        app.messages().error("Could not find the archive file.");
        return kExitFailed;
    }
    const QString verb = a.action == "delete" ? QStringLiteral("deleting") : QStringLiteral("extracting");
    if (!ReadableArchive(call, a.archive, verb))
        return kExitFailed;
    if (a.action == "list")
        return List(call, model, a);
    model.OpenZip(a.archive);
    if (a.action == "extract") {
        if (a.names.isEmpty())
            return Usage(call, "no target folder");
        const QString folder = QFileInfo(a.names[0]).absoluteFilePath();
        QDir().mkpath(folder);
        QStringList names = a.names.mid(1);
        if (names.isEmpty())
            names = {QStringLiteral("*.*")};
        return ExitCode(model.ExtractEntries(names, folder, !a.noPaths, a.overwrite));
    }
    if (a.names.isEmpty())
        return Usage(call, "no entries to delete");
    return ExitCode(model.DeleteEntries(a.names));
}

} // namespace tarvik::cli
