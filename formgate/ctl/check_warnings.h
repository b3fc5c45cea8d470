// formgatectl check: what a production site should not keep, as warnings that do not fail the
// check: no Referers, DEBUG_VARIABLES or GET submissions still allowed, no MailFrom (DMARC),
// LOG_LEVEL 15 (visitors' data in the log), a HELO name without a dot, and templates or
// settings that the web server's user can change.
#pragma once

#include <string>

#include "formgate/ctl/account_access.h"

struct Settings;

// Prints the section "Warnings:"; returns how many were given.
int ReportWarnings(const Settings& settings, const std::string& iniPath, const Account& webUser);
