// The store's part of formgatectl check: whether the Store it names can be reached, its schema
// version against this program's, how many submissions it holds, how long they are kept, and
// whether the receipt counter and the rate limit count there. The setting is shown with any
// password masked; the password itself is never shown.
#pragma once

#include <string>
#include <string_view>

struct Settings;

// A setting's value as formgatectl shows it: Store with any password in it masked.
std::string ShownSettingValue(std::string_view key, const std::string& value);

// Prints the report; false when a Store is set but cannot be used.
bool ReportStore(const Settings& settings);
