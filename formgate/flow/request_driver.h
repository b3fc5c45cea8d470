// The request driver: the fixed order of the steps of one formgate run. Every way out of the run,
// success included, ends the process with exit status 1 through EndRequest.
#pragma once

inline constexpr int kExitStatus = 1;

// Runs the steps on TheRequest() and never returns.
[[noreturn]] void RunRequest();

// Flushes standard output and ends the process with kExitStatus.
[[noreturn]] void EndRequest();
