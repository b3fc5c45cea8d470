/*
 * Tests the settings one condition at a time, collects a text for each that is met, and prints
 * them together at the end, or "none". Most tests look at a setting's value alone; the last two
 * ask WritablePlaceOf what the web server's user could change on disk.
 */
#include "formgate/ctl/check_warnings.h"

#include <cstdio>
#include <vector>

#include "formgate/request/settings.h"
#include "platform/ascii.h"

namespace {

// Only the word off, in any letter case, counts; an empty value or "no" still draws the warning.
bool IsOff(const std::string& value) { return platform::EqualsIgnoreCase(value, "off"); }

}  // namespace

int ReportWarnings(const Settings& settings, const std::string& iniPath, const Account& webUser) {
    std::vector<std::string> warnings;
    // A value made only of separators, such as a lone comma, names no host and is treated like an
    // empty one.
    if (settings.allowedReferrers.find_first_not_of(" ,\t") == std::string::npos) {
        warnings.push_back("Referers is empty: pages of any site can post to this formgate; list your site's hosts.");
    }
    if (!IsOff(settings.debugVariables)) {
        warnings.push_back("DebugVariables is not off: DEBUG_VARIABLES shows the environment to the pages that may post.");
    }
    if (!IsOff(settings.acceptGet)) {
        warnings.push_back("AcceptGet is not off: a link, a link previewer or a prefetch can send a form's mail.");
    }
    if (settings.mailFrom.empty()) {
        warnings.push_back("MailFrom is empty: mail goes out From the visitor's address, which DMARC makes providers "
                           "refuse or file as spam; set your site's own address.");
    }
    if (settings.logLevel == 15) {
        warnings.push_back("LOG_LEVEL is 15: the log holds every line of every mail, your visitors' data; use 1 or 5.");
    }
    // An empty name is not judged. A leading bracket marks an address literal, and an IPv6 one has
    // colons but no dot, so it must be excused.
    if (!settings.heloName.empty() && settings.heloName.find('.') == std::string::npos &&
        !settings.heloName.starts_with('[')) {
        warnings.push_back("HeloName " + settings.heloName +
                           " has no dot: mail servers refuse a bare short name and spam filters score it; "
                           "give the host's full name, or leave it empty.");
    }
    const std::string templates = WritablePlaceOf(webUser, settings.templateDirectory);
    if (!templates.empty()) {
        warnings.push_back("the web server's user " + webUser.name + " can write " + templates +
                           ": a break-in into the web server could change the answer pages.");
    }
    // With no settings file there is no path to ask about, so the test is skipped.
    const std::string ini = iniPath.empty() ? std::string() : WritablePlaceOf(webUser, iniPath);
    if (!ini.empty()) {
        warnings.push_back("the web server's user " + webUser.name + " can write " + ini +
                           ": a break-in into the web server could change formgate's settings.");
    }
    std::printf("Warnings (what a production site should not keep):\n");
    for (const std::string& warning : warnings) std::printf("  WARNING: %s\n", warning.c_str());
    if (warnings.empty()) std::printf("  none\n");
    return static_cast<int>(warnings.size());
}
