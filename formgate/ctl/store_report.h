// The store's part of formgatectl check: whether the Store it names can be reached, its schema
// version against this program's, how many submissions it holds, how long they are kept, and
// whether the receipt counter and the rate limit count there. The setting is shown with any
// password masked; the password itself is never shown.
#pragma once

struct Settings;

// Prints the report; false when a Store is set but cannot be used.
bool ReportStore(const Settings& settings);
