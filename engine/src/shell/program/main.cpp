/*
 * Passes the command line to `run_program` and returns its result.
 */
#include "shell/startup.h"

int main(int argc, char** argv) {
    return vr::run_program(argc, argv);
}
