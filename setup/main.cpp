/*
 * Hands the command line to SetupApplication and returns its exit status.
 */
#include "setup/setup_application.h"

int main(int argc, char** argv) {
    setup::SetupApplication application;
    return application.Run(argc, argv);
}
