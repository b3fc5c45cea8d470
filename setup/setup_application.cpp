/*
 * Turns the command line into one installation run and its result into an exit status. Bad options
 * and a help request end the program before any user interface exists. Otherwise the chosen mode
 * creates its interface, registers it with the extraction host and runs the sequence.
 */
#include "setup/setup_application.h"

#include <cstdio>
#include <string>
#include <unistd.h>

#include "setup/dialogs/dialog_ui.h"
#include "setup/extract/extraction_host.h"
#include "setup/flow/installation.h"
#include "setup/unattended/setup_options.h"
#include "setup/unattended/unattended_ui.h"

namespace setup {
namespace {

constexpr int kExitDone = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

int RunUnattended(const SetupOptions& options) {
    UnattendedUi ui(options, stdout);
    // Registered before the sequence starts and cleared after it, because `ui` is a local object
    // and the host would otherwise keep a dangling pointer.
    TheExtractionHost().ui = &ui;
    InstallationOutcome outcome = RunInstallation(ui);
    TheExtractionHost().ui = nullptr;
    // Nobody is there to cancel, so a cancelled outcome counts as a failure here, unlike in the
    // interactive mode.
    return outcome == InstallationOutcome::kCompleted && ui.Succeeded() ? kExitDone : kExitFailed;
}

int RunInteractive() {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        std::fprintf(stderr, "setup: the interactive installer needs a terminal; see 'setup --help' for --unattended\n");
        return kExitUsage;
    }
    DialogUi ui;
    TheExtractionHost().ui = &ui;
    InstallationOutcome outcome = RunInstallation(ui);
    TheExtractionHost().ui = nullptr;
    // Cancelling is the user's choice; only an installation that went wrong fails.
    return outcome == InstallationOutcome::kFailed ? kExitFailed : kExitDone;
}

}  // namespace

int SetupApplication::Run(int argc, char** argv) {
    SetupOptions options;
    std::string error;
    if (!ParseSetupOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "setup: %s\n%s", error.c_str(), SetupUsage().c_str());
        return kExitUsage;
    }
    if (options.help) {
        std::fputs(SetupUsage().c_str(), stdout);
        return kExitDone;
    }
    return options.unattended ? RunUnattended(options) : RunInteractive();
}

}  // namespace setup
