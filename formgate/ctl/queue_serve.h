// formgatectl queue serve: the long-running delivery of the spool (SpoolDir). It watches new/
// (and looks through the whole spool every QueueScanSeconds, and when a retry falls due), keeps
// its setup loaded (queue_setup.h) and delivers through the lanes of delivery_pool.h, by the same
// rules and under the same lock per message as queue run, so queue run, queue retry and another
// serve may run beside it. SIGTERM or SIGINT: it takes no new message, lets the current ones end
// or abandons them (they stay waiting) and exits 0 within 10 s; SIGHUP: it reads QUILPT.ini again
// and keeps the settings it has when the file cannot be used. It holds the spool's service lock
// file while it runs. It runs as the web server's user, never as root (formgatectl --user NAME
// becomes that user before anything is read). It exits 1 when the spool itself cannot be used.
#pragma once

#include <string>
#include <vector>

// The arguments after "queue serve"; returns the exit status.
int RunQueueServe(const std::vector<std::string>& arguments);
