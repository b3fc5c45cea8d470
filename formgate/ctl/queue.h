// formgatectl queue: the spool (SpoolDir) seen and worked by the site owner or a timer. `run`
// delivers every waiting mail that is due (and cleans tmp/ of files older than an hour), `list`
// shows the waiting and the failed ones, `retry ID|--all` tries at once whatever the back-off
// says (a failed mail named by its ID goes back into the queue), `drop ID` removes one.
// Each mail is locked while it is handled, so runs at the same time never send one twice at once.
#pragma once

#include <string>
#include <vector>

// The arguments after "queue"; returns the exit status (0 done, 1 something failed, 2 usage).
int RunQueue(const std::vector<std::string>& arguments);
