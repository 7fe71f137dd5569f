#pragma once

#include "app/cli/CliCommand.h"

namespace tarvik::cli {

// Commands that run tasks: "get" (a new task from an address), "run" (an existing task file),
// "report" (the error report of a task) and "daemon" (the scheduler without windows).
int RunGetCommand(CliCall& call);
int RunRunCommand(CliCall& call);
int RunReportCommand(CliCall& call);
int RunDaemonCommand(CliCall& call);

} // namespace tarvik::cli
