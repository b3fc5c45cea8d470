// A setting's value as formgatectl prints it: the Store with any password masked, each webhook
// URL as its scheme and host only (a chat service's URL carries its secret token in the path).
// Every other value is shown as it stands.
#pragma once

#include <string>
#include <string_view>

std::string ShownSettingValue(std::string_view key, const std::string& value);
