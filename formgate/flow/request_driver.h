// The request driver: the fixed order of the steps of one formgate run. It owns the run's request,
// settings and mail job and hands them to the steps that need them. A step ends the run early by
// throwing RequestEnd; the driver catches it, writes the failure page when the end carries a
// message, and every way out, success included, gives kExitStatus.
#pragma once

#include "formgate/base/request_end.h"

// Runs the steps on the process's environment and standard input; returns kExitStatus.
int RunRequest();
