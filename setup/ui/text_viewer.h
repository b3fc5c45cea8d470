// Shows a text file in a scrolling window of the dialog layer until the user closes it.
#pragma once

#include <string>

namespace setup::ui {

// False, showing nothing, when the file cannot be read.
bool ViewTextFile(const std::string& path);

}  // namespace setup::ui
