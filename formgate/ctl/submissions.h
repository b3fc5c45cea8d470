// formgatectl submissions: what the submission store (Store) keeps, for the site owner. `list`
// shows a table, newest first; `show` one submission whole; `attachment` writes one file out byte
// for byte; `export` writes the selection as CSV, JSON or NDJSON; `resend` mails a stored
// submission again through the normal path (its recipients judged by today's settings); `purge`
// removes by age and `erase` every submission of one person's address. Visitors' text is shown
// with its control characters escaped (shown_text.h).
#pragma once

#include <string>
#include <vector>

// The arguments after "submissions"; returns the exit status (0 done, 1 failed, 2 usage).
int RunSubmissions(const std::vector<std::string>& arguments);
