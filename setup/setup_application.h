// The installer program: reads the command line, picks the terminal dialogs or the unattended
// mode, and runs the installation sequence once as its start-up step.
#pragma once

namespace setup {

class SetupApplication {
public:
    // The process exit status: 0 done or cancelled by the user, 1 the installation failed (an
    // unattended one also when it would have needed a person), 2 bad options or no terminal.
    int Run(int argc, char** argv);
};

}  // namespace setup
