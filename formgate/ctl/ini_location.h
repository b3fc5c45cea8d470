// Where formgatectl finds the QUILPT.ini that formgate reads: the search formgate makes, run as
// from formgate's installed directory (beside formgatectl in a build tree, lib/cgi-bin of the
// package's prefix), so every command reads the same file as the CGI program.
#pragma once

#include <string>

// The directory of the formgate program as formgatectl sees it.
std::string FormgateDirectory();

// The initialisation file formgate would find; "" when there is none.
std::string FindFormgateIni();
