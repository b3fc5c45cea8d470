// The honeypot: fields named by Honeypot (commas and blanks between names) that the page hides,
// so a person leaves them empty and a program filling every field does not. A hit gets the
// normal success answer and no mail, so the program learns nothing; the driver does that.
#pragma once

#include <string>

class CgiRequest;
struct Settings;

// The name of the first honeypot field with a value, or empty.
std::string FilledHoneypotField(const CgiRequest& request, const Settings& settings);
