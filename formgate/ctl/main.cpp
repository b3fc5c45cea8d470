// formgatectl: the administration program of formgate (formgate itself takes no arguments). The
// first argument names the command (after --user NAME, which makes the whole run that user's
// before anything is read); each command lives in a file of its own and a line of kCommands below.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "formgate/ctl/check.h"
#include "formgate/ctl/queue.h"
#include "formgate/ctl/store_command.h"
#include "formgate/ctl/submissions.h"
#include "platform/user_switch.h"

namespace {

// One row of kCommands. Both the lookup in main and the listing in Usage walk that table, so a row
// is all a command needs to be found and described.
struct Command {
    std::string_view name;
    // Gets the words after the command's name; its result becomes the exit status of the process.
    int (*run)(const std::vector<std::string>& arguments);
    // Usage prints this after "formgatectl ", so it must begin with the command's name, and
    // further lines bring their own indent.
    const char* usage;  // its arguments and what it does
};

constexpr Command kCommands[] = {
    {"check", RunCheck,
     "check [--ini FILE] [--form NAME] [--send-to ADDRESS] [--web-user USER]\n"
     "      shows the settings formgate reads and its form sections (with --form, the one of\n"
     "      that name), whether its files are writable, what a submission needs (for the web\n"
     "      server's user, www-data), warnings for production, and tries the mail path (with\n"
     "      --send-to, up to a test mail composed as a form's) and each webhook's connection\n"
     "      (with --send-to, a test post); exit 0 when they work"},
    {"queue", RunQueue,
     "queue [--ini FILE] run|list|retry ID|retry --all|drop ID|status [--check]\n"
     "      works the spool (SpoolDir): run delivers the mails and webhook posts that are due,\n"
     "      list shows them, retry tries at once (a failed one by its ID goes back into the\n"
     "      queue), drop removes one; status says what waits and failed and whether a service\n"
     "      runs (--check: exit 1 when an entry failed or waited longer than QueueAlertMinutes)\n"
     "  formgatectl queue [--ini FILE] serve [--foreground]\n"
     "      delivers the spool as a service: watches it, keeps its connections and keys, retries\n"
     "      by the rules of run; --foreground logs to standard error too; never as root (give\n"
     "      --user NAME before the command)"},
    {"submissions", RunSubmissions,
     "submissions [--ini FILE] list|show ID|attachment ID NAME --output FILE|export|resend ID|\n"
     "      purge --older-than DAYS|erase --email ADDRESS\n"
     "      what the store (Store) keeps: list and export take --since DATE --until DATE --form NAME\n"
     "      --status STATE --search TEXT --limit N; export takes --format csv|json|ndjson --fields a,b,c\n"
     "      --output FILE; erase removes every submission of that EMAIL and prints how many"},
    {"store", RunStoreCommand,
     "store [--ini FILE] migrate\n"
     "      makes the store's schema, or brings an older one forward to this version"},
};

// The list of commands, on standard output when asked for, else as the error it answers.
int Usage(std::FILE* out, int status) {
    std::fputs("usage: formgatectl [--user NAME] COMMAND [ARGUMENTS]\n"
               "  --user NAME  run as that user (from root: the web server's user, e.g. www-data);\n"
               "               as root, commands refuse settings, a spool or a program others could change\n",
               out);
    // The text is an argument and not the format, so a percent sign in it would print as itself.
    for (const Command& command : kCommands) std::fprintf(out, "  formgatectl %s\n", command.usage);
    return status;
}

}  // namespace

// Handles the one option that stands before the command, then looks up the first remaining word. A
// command line without a known command, or a failed switch of user, ends with status 2 before a
// command has run.
int main(int argc, char** argv) {
    // Index of the word that names the command. For "formgatectl --user www-data queue list" it
    // becomes 3, so the name is "queue" and the command receives only "list".
    int first = 1;
    if (argc > first && std::string_view(argv[first]) == "--user") {
        // With --user alone argc is 2, less than the 3 needed, and argv[2] would be the null
        // pointer that ends the list.
        if (argc < first + 2) return Usage(stderr, 2);
        const std::string problem = platform::SwitchToUser(argv[first + 1]);
        if (!problem.empty()) {
            // Stopping here matters: going on would do the command's work with the rights of the
            // user who started it, perhaps root.
            std::fprintf(stderr, "formgatectl: cannot run as %s: %s\n", argv[first + 1], problem.c_str());
            return 2;
        }
        first += 2;
    }
    // Also catches "--user NAME" with no command after it, where argc and first are both 3.
    if (argc <= first) return Usage(stderr, 2);
    std::string_view name = argv[first];
    // Here the usage text is the answer asked for, hence standard output and status 0.
    if (name == "--help" || name == "help") return Usage(stdout, 0);
    for (const Command& command : kCommands) {
        // With no word after the name both ends of the range are equal, and the command gets an
        // empty vector.
        if (command.name == name) return command.run(std::vector<std::string>(argv + first + 1, argv + argc));
    }
    std::fprintf(stderr, "formgatectl: unknown command '%s'\n", argv[first]);
    return Usage(stderr, 2);
}
