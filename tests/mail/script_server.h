// A server of the tests written in Python (tests/mail/*.py): started with a directory of its own
// and the given options, it prints its loopback port once it listens, and is stopped by its
// process id when the object goes.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

#include "tests/support/temp_dir.h"

class ScriptServer {
public:
    ScriptServer(const std::string& script, const std::vector<std::string>& options);
    ~ScriptServer();
    ScriptServer(const ScriptServer&) = delete;
    ScriptServer& operator=(const ScriptServer&) = delete;

    int Port() const { return port_; }
    const fgtest::TempDir& Dir() const { return dir_; }

private:
    fgtest::TempDir dir_;
    pid_t pid_ = -1;
    int port_ = 0;
};

// A server that spoils its first connections and relays the others to a real one
// (fault_proxy.py): "hang", "drip" (one byte a second) or "drop-after-data".
class FaultProxy : public ScriptServer {
public:
    FaultProxy(int upstreamPort, const std::string& mode, int faulty = 1);
    // "faulty" and "relayed", one a line, for each connection taken.
    std::string Connections() const;
};
