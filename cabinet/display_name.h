// Names from a cabinet made safe to print on a terminal: a stored name is outside data and may
// carry escape sequences. Control characters (C0, DEL, and the C1 range written in UTF-8) and
// bytes that are not valid UTF-8 are shown as \xHH; everything else is kept as it is.
#pragma once

#include <string>
#include <string_view>

std::string CabDisplayName(std::string_view name);
