#include "app/cli/CliCommand.h"

#include "engine/documents/TTKApp.h"
#include "engine/documents/TTKTask.h"
#include "engine/run/EngineContext.h"
#include "platform/AppFolders.h"
#include "platform/Clock.h"
#include "platform/MessageSink.h"
#include "platform/RegistryStore.h"
#include "profiles/TTKProfile.h"

#include <QDir>
#include <QFileInfo>

namespace tarvik::cli {

namespace {

// The settings object over the home folder as it is, for reading only: completion runs at every
// Tab and must neither install the home folder nor change it.
class ReadOnlyHome {
public:
    ReadOnlyHome() : folders_(AppFolders::fromEnvironment()), store_(EngineContext::StoreFilePath(folders_)) {
        TTKApp::Services services;
        services.store = &store_;
        services.clock = &clock_;
        services.messages = &messages_;
        app_ = std::make_unique<TTKApp>(folders_, services);
    }

    QStringList Profiles() const {
        // Before the first run the shipped profiles are the ones it will install.
        const QString home = app_->ProfilesFolder;
        return TTKProfile::ListNamed(QFileInfo(home).isDir() ? home : folders_.data + "Profiles/");
    }

    QStringList Categories() const {
        return QDir(app_->TasksFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    }

    // The names "schedule" takes: NAME for the tasks of the last category, CATEGORY/NAME for all.
    QStringList Tasks() const {
        QStringList names;
        for (const QString& category : Categories()) {
            const QDir dir(app_->TasksFolder + category);
            for (const QString& file : dir.entryList({QStringLiteral("*.tkt")}, QDir::Files, QDir::Name)) {
                TTKTask task(*app_);
                task.FilePath = dir.filePath(file);
                task.Load();
                if (category.compare(app_->LastCategory, Qt::CaseInsensitive) == 0)
                    names.append(task.TaskName);
                names.append(category + "/" + task.TaskName);
            }
        }
        return names;
    }

private:
    AppFolders folders_;
    RegistryStore store_;
    SystemClock clock_;
    ConsoleMessageSink messages_;
    std::unique_ptr<TTKApp> app_;
};

// What may follow an option: words, or a hint for the shell (":files", ":dirs", ":free").
QStringList OptionValues(const CliOption& option) {
    const QString name = QLatin1String(option.name);
    const QString value = QLatin1String(option.value);
    if (value.isEmpty())
        return {};
    if (name == "--profile")
        return ReadOnlyHome().Profiles();
    if (name == "--category")
        return ReadOnlyHome().Categories();
    if (value == "FILE")
        return {QStringLiteral(":files")};
    if (value.contains("FOLDER"))
        return {QStringLiteral(":dirs")};
    if (value.contains('|') && !value.contains(' '))
        return value.split('|');
    return {QStringLiteral(":free")};
}

} // namespace

// __complete commands | options COMMAND | values COMMAND OPTION | profiles | categories | tasks
//          | settings
int RunCompleteCommand(const QStringList& args, QTextStream& out) {
    const QString what = args.value(0);
    QStringList words;
    if (what == "commands") {
        for (const CliCommand& c : CliCommands())
            words.append(QLatin1String(c.name));
    } else if (what == "options" || what == "values") {
        const CliCommand* command = FindCliCommand(args.value(1));
        if (!command)
            return kExitBadInput;
        if (what == "options")
            words.append(QStringLiteral("--help"));
        for (const CliOption& o : command->options) {
            if (what == "options")
                words.append(QLatin1String(o.name));
            else if (args.value(2) == QLatin1String(o.name))
                words = OptionValues(o);
        }
    } else if (what == "profiles") {
        words = ReadOnlyHome().Profiles();
    } else if (what == "categories") {
        words = ReadOnlyHome().Categories();
    } else if (what == "tasks") {
        words = ReadOnlyHome().Tasks();
    } else if (what == "settings") {
        for (const TTKApp::KnownSetting& s : TTKApp::KnownSettings())
            words.append(QLatin1String(s.name));
    } else {
        return kExitBadInput;
    }
    for (const QString& w : words)
        out << w << "\n";
    return 0;
}

} // namespace tarvik::cli
