/*
 * Turns the command line into a SetupOptions and refuses combinations the installer could not act
 * on. ParseSetupOptions walks the arguments once, stores values through the kValueOptions table
 * and stops at the first error. Rules that span several options wait until the loop is over,
 * because options may come in any order; CheckUnattended then demands a complete set. On failure
 * the fields filled so far keep their values, so a caller has to go by the return value.
 */
#include "setup/unattended/setup_options.h"

#include <set>

#include "setup/flow/ini_file.h"

namespace setup {
namespace {

// Ties an option's spelling to the field it fills through a pointer to member, so the loops below
// need no branch per option.
struct ValueOption {
    const char* name;
    std::string SetupOptions::*field;
};

// Parsing, the test for stray settings and CheckUnattended share this table, so a new row is at
// once accepted and required. The row order decides which missing setting is reported first.
constexpr ValueOption kValueOptions[] = {
    {"--exe-dir", &SetupOptions::exeDir},
    {"--samples-dir", &SetupOptions::samplesDir},
    {"--smtp", &SetupOptions::smtpServer},
    {"--recipient", &SetupOptions::defaultRecipient},
};

bool CheckUnattended(const SetupOptions& options, std::string& error) {
    for (const ValueOption& option : kValueOptions) {
        if ((options.*option.field).empty()) {
            error = std::string("--unattended needs ") + option.name + " with a value";
            return false;
        }
    }
    if (!options.acceptLicense) {
        error = "--unattended needs --accept-license: read the licence shown by the interactive setup first";
        return false;
    }
    return true;
}

}  // namespace

bool ParseSetupOptions(int argc, char** argv, SetupOptions& options, std::string& error) {
    std::set<std::string> given;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Without '=' find returns npos and substr yields the whole argument; "--smtp=mail:25"
        // yields "--smtp".
        std::string name = arg.substr(0, arg.find('='));
        if (name == "-h") name = "--help";
        // The set holds bare names, so "--smtp=a" followed by "--smtp b" counts as a repeat.
        if (!given.insert(name).second) {
            error = name + " is given more than once";
            return false;
        }
        // Help ends the parse with success: later arguments are not read and the checks after the
        // loop do not run.
        if (name == "--help") {
            options.help = true;
            return true;
        }
        // The whole argument is compared, so "--unattended=yes" does not set the flag and ends as
        // an unknown option.
        if (arg == "--unattended" || arg == "--accept-license") {
            (arg == "--unattended" ? options.unattended : options.acceptLicense) = true;
            continue;
        }
        const ValueOption* match = nullptr;
        for (const ValueOption& option : kValueOptions)
            if (name == option.name) match = &option;
        if (match == nullptr) {
            error = "unknown option '" + arg + "'";
            return false;
        }
        std::string value;
        // The name is shorter than the argument only when '=' was found, and the extra 1 skips
        // that sign. "--smtp=" gives an empty value, which CheckUnattended later reports as
        // missing.
        if (name.size() < arg.size()) {
            value = arg.substr(name.size() + 1);
        } else if (i + 1 >= argc || argv[i + 1][0] == '-') {
            // The next argument is an option of its own, not this one's value.
            error = name + " needs a value" +
                    (i + 1 < argc ? std::string(" before '") + argv[i + 1] + "' (write " + name + "=VALUE for a value "
                                    "that begins with '-')" : "");
            return false;
        } else {
            value = argv[++i];
        }
        if (HasControlCharacter(value)) {
            error = name + ": the value holds a control character such as a line break; it is not accepted";
            return false;
        }
        options.*match->field = value;
    }
    // This has to wait for the end of the loop, since --unattended may follow the settings it
    // permits.
    bool anySetting = options.acceptLicense;
    for (const ValueOption& option : kValueOptions) anySetting = anySetting || !(options.*option.field).empty();
    if (!options.unattended && anySetting) {
        error = "the settings options need --unattended";
        return false;
    }
    return !options.unattended || CheckUnattended(options, error);
}

std::string SetupUsage() {
    return "Usage: setup\n"
           "       setup --unattended --exe-dir DIR --samples-dir DIR --smtp HOST --recipient ADDR --accept-license\n"
           "\n"
           "Installs Quillpost Lite from QPLITE.CAB and Samples.cab, which lie next to this program.\n"
           "\n"
           "Without options setup runs in the terminal: it asks for confirmation, shows the licence,\n"
           "lets you choose a folder for the programs (QPLite is created in it) and one for the\n"
           "sample forms (Samples is created in it), extracts both cabinets, asks for the mail\n"
           "server and the default recipient, writes QUILPT.INI and shows README.TXT.\n"
           "Keys: Tab moves between controls, Enter presses a button, Escape cancels a dialog.\n"
           "\n"
           "With --unattended the same installation runs without dialogs:\n"
           "  --exe-dir DIR       folder that receives the QPLite directory (made if missing)\n"
           "  --samples-dir DIR   folder that receives the Samples directory\n"
           "  --smtp HOST         mail server written as SMTP (HOST or HOST:PORT)\n"
           "  --recipient ADDR    address written as DefaultRecipient\n"
           "  --accept-license    accepts the licence agreement\n"
           "Each option is given once; a value may also follow the option as --smtp=HOST.\n"
           "On a reinstall QUILPT.INI keeps its other lines and changed templates are kept as NAME.old.\n"
           "Existing directories are accepted, every message goes to standard output, and the exit\n"
           "status is 0 when everything was installed, 1 when something failed, 2 for bad options.\n";
}

}  // namespace setup
