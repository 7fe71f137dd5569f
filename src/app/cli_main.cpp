/*
 * Entry point of the windowless program; RunCli does all the work.
 */
#include "app/cli/CliApp.h"

int main(int argc, char** argv) {
    return tarvik::cli::RunCli(argc, argv);
}
