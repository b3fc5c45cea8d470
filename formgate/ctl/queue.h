// formgatectl queue: the spool (SpoolDir) seen and worked by the site owner or a timer. Its
// entries are mails and webhook posts, each delivered by DeliverSpoolEntry. `run` delivers every
// waiting entry that is due (and cleans tmp/ of files older than an hour), `list` shows the
// waiting and the failed ones (a webhook by its URL's host), `retry ID|--all` tries at once
// whatever the back-off says (a failed entry named by its ID goes back into the queue), `drop ID`
// removes one. Each entry is locked while it is handled, so runs at the same time never deliver
// one twice at once.
#pragma once

#include <string>
#include <vector>

// The arguments after "queue"; returns the exit status (0 done, 1 something failed, 2 usage).
int RunQueue(const std::vector<std::string>& arguments);
