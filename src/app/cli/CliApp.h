#pragma once

namespace tarvik::cli {

// Runs the command-line program: creates the application object and the settings, performs the
// first-run installation and dispatches to the command named by the first argument.
int RunCli(int argc, char** argv);

} // namespace tarvik::cli
