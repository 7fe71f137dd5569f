#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>

class EngineContext;

namespace tarvik::cli {

// What a command gets: its arguments (without the command's name), the engine, and the streams.
struct CliCall {
    QStringList args;
    EngineContext& engine;
    QTextStream& out;
    QTextStream& err;
};

struct CliCommand {
    const char* name;
    const char* synopsis; // arguments, shown after the name in the help text
    const char* summary;
    int (*run)(CliCall& call);
};

// Every command of the program, in the order the help text lists them.
const QList<CliCommand>& CliCommands();

// Commands of the settings and documents.
int RunProfilesCommand(CliCall& call);
int RunFileTypesCommand(CliCall& call);
int RunSettingsCommand(CliCall& call);

// Commands of the task list and schedules.
int RunTasksCommand(CliCall& call);
int RunScheduleCommand(CliCall& call);

// Archives: list, add, extract and delete entries.
int RunZipCommand(CliCall& call);

} // namespace tarvik::cli
