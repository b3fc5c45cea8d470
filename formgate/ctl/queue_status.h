// formgatectl queue status: the spool at a glance, for the owner and for monitoring tools: how
// many mails wait and how long the oldest has, how many failed, and whether a service (queue
// serve) holds the spool. With --check it prints one line and exits 0 when nothing has failed
// and nothing has waited longer than QueueAlertMinutes, else 1 with what is wrong.
#pragma once

#include <string>
#include <vector>

// The arguments after "queue status"; returns the exit status.
int RunQueueStatus(const std::vector<std::string>& arguments);
