// formgatectl check: what a site owner needs to know before the first form is sent. It names
// the QUILPT.ini that formgate would read, lists its settings and its form sections (with --form,
// one of them), says whether the files formgate writes are writable
// by the user it runs as, and tries the mail path step by step with formgate's own conversation
// (with --send-to, up to a test mail) and each webhook up to its connection (with --send-to, up
// to a test post). Output goes to standard output; the result is the exit status: 0 when the
// mail path and the webhooks work, 1 otherwise, with the failing step in words.
#pragma once

#include <string>
#include <vector>

// The arguments after "check"; returns the exit status.
int RunCheck(const std::vector<std::string>& arguments);
