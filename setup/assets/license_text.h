// The licence agreement that the licence dialog shows, built into the program.
#pragma once

#include <string_view>

namespace setup {

std::string_view LicenseText();

}  // namespace setup
