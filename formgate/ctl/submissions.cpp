/*
 * Carries one store command from its arguments to an exit status. ParseOptions fills an Options
 * and checks the action against its number of arguments, RunSubmissions reads the configuration
 * and makes the checks that must pass before the store is opened, and Run opens the archive and
 * hands it to the function for the chosen action. Errors are printed through Fail where they
 * arise, and what travels back is false, an empty optional or a status, so callers need no message
 * of their own. A StoreError thrown during Run becomes a message and status 1 in RunSubmissions.
 */
#include "formgate/ctl/submissions.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

#include "formgate/base/mail_job.h"
#include "formgate/base/request_end.h"
#include "formgate/ctl/ini_location.h"
#include "formgate/ctl/root_guard.h"
#include "formgate/ctl/shown_text.h"
#include "formgate/ctl/store_access.h"
#include "formgate/ctl/submission_export.h"
#include "formgate/flow/recipient_check.h"
#include "formgate/mail/delivery/send_form_mail.h"
#include "formgate/request/cgi_request.h"
#include "formgate/request/configuration.h"
#include "formgate/request/configured_store.h"
#include "formgate/request/settings.h"
#include "formgate/store/store_error.h"
#include "platform/directories.h"
#include "platform/temp_file.h"

namespace {

// Printed when no action fits or its number of arguments is wrong; a bad option value gets its own
// message through Fail instead.
constexpr const char* kUsage =
    "usage: formgatectl submissions [--ini FILE] list [FILTERS] | show ID | attachment ID NAME --output FILE |\n"
    "       export --format csv|json|ndjson [--fields a,b,c] [--output FILE] [FILTERS] | resend ID |\n"
    "       purge --older-than DAYS | erase --email ADDRESS\n"
    "  FILTERS: --since DATE --until DATE --form NAME --status sent|spooled|failed|spam|pending --search TEXT --limit N\n";

// Filled by ParseOptions and only read afterwards. An empty `ini` has RunSubmissions look for the
// file; an empty `output` means standard output for export but is an error for attachment. An
// option given twice keeps its last value.
struct Options {
    std::string ini;
    std::string action;
    std::vector<std::string> words;  // the action's own arguments (ID, NAME)
    SubmissionFilter filter;
    std::string format = "csv";
    std::vector<std::string> fields;
    std::string output;
    std::optional<int> olderThanDays;
    std::string email;
};

// Returns false so that a bool function can end with `return Fail(...)`; functions with an int
// status write `return Fail(...), 1`, where the comma operator drops the false and yields 1.
bool Fail(const std::string& message) {
    std::fprintf(stderr, "formgatectl submissions: %s\n", message.c_str());
    return false;
}

// Takes digits alone, so a sign, a space or an empty text gives null. The cap of 18 digits keeps
// the largest value, 999999999999999999, below the 64-bit limit of about 9.22e18, so std::stoll
// cannot throw for range.
std::optional<std::int64_t> Number(const std::string& text) {
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    return std::stoll(text);
}

// Empty items are dropped: in "a,,b" commas are found at 1 and 2 and the end counts as one at 4,
// which gives a and b. A list of nothing but commas gives no items, which for --fields is the same
// as leaving the option out.
std::vector<std::string> Split(const std::string& list) {
    std::vector<std::string> items;
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t comma = list.find(',', start);
        if (comma == std::string::npos) comma = list.size();
        if (comma > start) items.push_back(list.substr(start, comma - start));
        start = comma + 1;
    }
    return items;
}

// One option with its value; false (said on standard error) when the value is not fit.
bool TakeOption(const std::string& name, const std::string& value, Options& options) {
    if (name == "--ini") {
        options.ini = value;
    } else if (name == "--since" || name == "--until") {
        // The second argument tells ParseTime whether the date is the upper bound, since both
        // options share this branch.
        std::optional<std::int64_t> time = ParseTime(value, name == "--until");
        if (!time) return Fail(name + " " + value + ": write a date as YYYY-MM-DD or YYYY-MM-DDTHH:MM[:SS] (UTC)");
        (name == "--since" ? options.filter.since : options.filter.until) = time;
    } else if (name == "--form") {
        options.filter.form = value;
    } else if (name == "--status") {
        options.filter.state = ParseState(value);
        if (!options.filter.state) return Fail("--status " + value + ": one of sent, spooled, failed, spam, pending");
    } else if (name == "--search") {
        options.filter.search = value;
    } else if (name == "--limit") {
        options.filter.limit = Number(value);
        if (!options.filter.limit) return Fail("--limit " + value + ": a number of submissions");
    } else if (name == "--format") {
        // Only checked here and kept as text. Export parses it again and dereferences the result
        // without a test, relying on this check and on the default csv.
        if (!ParseExportFormat(value)) return Fail("--format " + value + ": csv, json or ndjson");
        options.format = value;
    } else if (name == "--fields") {
        options.fields = Split(value);
    } else if (name == "--output") {
        options.output = value;
    } else if (name == "--older-than") {
        std::optional<std::int64_t> days = Number(value);
        // The range is tested on the 64-bit value, so the cast to int below loses nothing:
        // 4000000000 is refused here instead of wrapping.
        if (!days || *days < 1 || *days > 100000) return Fail("--older-than " + value + ": a number of days from 1");
        options.olderThanDays = static_cast<int>(*days);
    } else if (name == "--email") {
        options.email = value;
    } else {
        return Fail("unknown option " + name);
    }
    return true;
}

bool ParseOptions(const std::vector<std::string>& arguments, Options& options) {
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& word = arguments[i];
        if (word.starts_with("--")) {
            if (i + 1 >= arguments.size()) return Fail(word + " needs a value");
            // The next argument is consumed as the value whatever it looks like, even when it
            // starts with -- itself.
            if (!TakeOption(word, arguments[++i], options)) return false;
        } else if (options.action.empty()) {
            options.action = word;
        } else {
            options.words.push_back(word);
        }
    }
    struct Shape {
        const char* action;
        std::size_t words;
    };
    // These counts are what lets Run index `words` without checking its size; a new action that
    // takes arguments needs its row here.
    constexpr Shape kShapes[] = {{"list", 0},  {"show", 1},   {"attachment", 2}, {"export", 0},
                                 {"resend", 1}, {"purge", 0}, {"erase", 0}};
    for (const Shape& shape : kShapes) {
        if (options.action != shape.action) continue;
        // A known action with the wrong number of words leaves the loop and gets the usage text,
        // just as an unknown or absent action does.
        if (options.words.size() != shape.words) break;
        // What an action cannot do without is demanded here, before the settings or the store are
        // touched; Run dereferences `olderThanDays` on the strength of it.
        if (options.action == "attachment" && options.output.empty()) return Fail("attachment needs --output FILE");
        if (options.action == "purge" && !options.olderThanDays) return Fail("purge needs --older-than DAYS");
        if (options.action == "erase" && options.email.empty()) return Fail("erase needs --email ADDRESS");
        return true;
    }
    std::fputs(kUsage, stderr);
    return false;
}

// The message is printed here, so Run only has to turn null into status 2.
std::optional<std::int64_t> IdOf(const std::string& word) {
    std::optional<std::int64_t> id = Number(word);
    if (!id) Fail("'" + ShownText(word) + "' is no submission ID (a number, as list shows them)");
    return id;
}

// A file the command writes: made with mode 0600 (it holds visitors' data), never through a
// symbolic link; "-" is standard output.
std::FILE* OpenOutput(const std::string& path) {
    // Callers compare the returned pointer with stdout to learn whether the stream is theirs to
    // close and whether a closing line may be printed.
    if (path.empty() || path == "-") return stdout;
    // O_NOFOLLOW makes open fail when the last part of the path is a symbolic link. O_TRUNC
    // empties an existing file at once, so callers should open only when they are ready to write.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    std::FILE* file = fd >= 0 ? fdopen(fd, "wb") : nullptr;
    if (file == nullptr) Fail("cannot write " + path + ": " + std::strerror(errno));
    return file;
}

bool CloseOutput(std::FILE* file, const std::string& path) {
    // A full disk may show only when buffered data goes out, so the flush comes first; ferror then
    // also catches earlier writes that failed, whose results the callers do not look at.
    bool written = std::fflush(file) == 0 && !std::ferror(file);
    // fclose stands left of && so that it runs even after a failed flush. Standard output is
    // flushed but stays open, since the process may still use it.
    if (file != stdout) written = std::fclose(file) == 0 && written;
    if (!written) Fail("writing " + (file == stdout ? std::string("standard output") : path) + " failed");
    return written;
}

// The table's subject column: the SUBJECT directive, else the first data field.
std::string SubjectOf(const Submission& s) {
    if (const StoredField* subject = FindField(s, "SUBJECT")) return subject->value;
    for (const StoredField& field : s.fields) {
        // EMAIL is passed over because List already shows the sender's address in a column of its
        // own.
        if (!field.directive && field.name != "EMAIL") return field.name + ": " + field.value;
    }
    return {};
}

// Works on its own copy of the filter, so forcing the order leaves the caller's options alone.
// Rows are printed as ForEach hands them over and only counted here, not collected.
int List(SubmissionArchive& archive, SubmissionFilter filter) {
    filter.newestFirst = true;
    std::printf("%-7s %-23s %-20s %-8s %-28s %-32s %s\n", "ID", "TIME", "FORM", "STATUS", "SENDER",
                "SUBJECT OR FIRST FIELD", "FILES");
    std::int64_t count = 0;
    archive.ForEach(filter, [&](const Submission& s) {
        // The widths given to ShownCell match those in the format (20, 28 and 32), which keeps the
        // columns in line with the heading. The temporary strings behind c_str() live until the
        // printf call ends.
        std::printf("%-7lld %-23s %-20s %-8s %-28s %-32s %zu\n", static_cast<long long>(s.id), ShownTime(s.time).c_str(),
                    ShownCell(s.form, 20).c_str(), std::string(StateName(s.state)).c_str(),
                    ShownCell(s.email, 28).c_str(), ShownCell(SubjectOf(s), 32).c_str(), s.files.size());
        ++count;
    });
    std::printf("%lld submission%s\n", static_cast<long long>(count), count == 1 ? "" : "s");
    return 0;
}

// A value over several lines, each line after the first indented under the first.
void PrintValue(const std::string& name, const std::string& value) {
    std::string shown = ShownText(value, true);
    // The first line begins after two spaces, the name and a colon with a space, so the indent is
    // the name's length plus 4: 11 for MESSAGE.
    const std::string indent(name.size() + 4, ' ');
    // Each step skips the newline and the indent put in after it: with an indent of 11, a newline
    // at 5 sends the search on from 17, the first character of the next line.
    for (std::size_t at = 0; (at = shown.find('\n', at)) != std::string::npos; at += indent.size() + 1) {
        shown.insert(at + 1, indent);
    }
    std::printf("  %s: %s\n", name.c_str(), shown.c_str());
}

int Show(SubmissionArchive& archive, std::int64_t id) {
    std::optional<Submission> found = archive.Find(id);
    if (!found) return Fail("no submission " + std::to_string(id) + " in the store"), 1;
    const Submission& s = *found;
    std::printf("Submission %lld\n", static_cast<long long>(s.id));
    std::printf("  %-11s %s\n", "Received:", ShownTime(s.time).c_str());
    std::printf("  %-11s %s\n", "Form:", ShownText(s.form).c_str());
    std::printf("  %-11s %s\n", "Status:", std::string(StateName(s.state)).c_str());
    std::printf("  %-11s %s\n", "Receipt:", s.receipt.empty() ? "-" : ShownText(s.receipt).c_str());
    std::printf("  %-11s %s\n", "Message-ID:", s.messageId.empty() ? "-" : ShownText(s.messageId).c_str());
    std::printf("  %-11s %s\n", "Page:", ShownText(s.referrer).c_str());
    std::printf("  %-11s %s\n", "Client:", ShownText(s.clientAddress).c_str());
    // Two passes over the same fields print the data fields first and the directives second, each
    // group in stored order. Both headings appear even when a group is empty.
    for (bool directives : {false, true}) {
        std::printf("%s\n", directives ? "Directives:" : "Fields:");
        for (const StoredField& field : s.fields) {
            if (field.directive == directives) PrintValue(ShownText(field.name), field.value);
        }
    }
    std::printf("Files:%s\n", s.files.empty() ? " none" : "");
    for (const StoredFile& file : s.files) {
        std::printf("  %s (%s, %lld bytes, sha256 %s), field %s\n", ShownText(file.name).c_str(),
                    ShownText(file.type).c_str(), static_cast<long long>(file.size), file.sha256.c_str(),
                    ShownText(file.field).c_str());
    }
    return 0;
}

int Attachment(SubmissionArchive& archive, std::int64_t id, const std::string& name, const std::string& output) {
    std::FILE* out = nullptr;
    bool found = archive.FileContent(id, name, [&](std::string_view bytes) {
        // Opened when the first bytes arrive, not at the start, so that a lookup that delivers
        // nothing neither creates `output` nor empties a file already there.
        if (out == nullptr) out = OpenOutput(output);
        if (out != nullptr) std::fwrite(bytes.data(), 1, bytes.size(), out);
    });
    if (!found) return Fail("submission " + std::to_string(id) + " has no file named '" + ShownText(name) + "'"), 1;
    if (out == nullptr || !CloseOutput(out, output)) return 1;
    // With - the attachment itself went to standard output, and a line after it would become part
    // of the data.
    if (out != stdout) std::printf("%s: written\n", output.c_str());
    return 0;
}

int Export(SubmissionArchive& archive, const Options& options) {
    std::FILE* out = OpenOutput(options.output);
    if (out == nullptr) return 1;
    // Large buffers: an export is written once, in order, and may be millions of lines.
    static char buffer[1 << 20];
    // setvbuf has to come before the first write to the stream. The buffer is static because
    // stdout stays open after this function returns and keeps using it until the process exits.
    setvbuf(out, buffer, _IOFBF, sizeof buffer);
    std::int64_t count =
        ExportSubmissions(archive, options.filter, *ParseExportFormat(options.format), options.fields, out);
    if (!CloseOutput(out, options.output)) return 1;
    if (out != stdout) std::printf("%lld submissions written to %s\n", static_cast<long long>(count), options.output.c_str());
    return 0;
}

// Anything but sent or spooled counts as failed. Resend deals with kDisabled before it calls this,
// so a form that asks for no mail is not marked as failed.
DeliveryState StateAfter(SendResult result) {
    return result == SendResult::kSent ? DeliveryState::kSent
           : result == SendResult::kSpooled ? DeliveryState::kSpooled
                                            : DeliveryState::kFailed;
}

// The stored form as a request again: its values in their order, its files back in TEMP.
bool Rebuild(SubmissionArchive& archive, const Submission& s, const Settings& settings, CgiRequest& request) {
    // Directives go back along with the data fields, because the recipient check and the mailing
    // work from the request as they would for a fresh post.
    for (const StoredField& field : s.fields) request.SetFormValue(field.name, field.value);
    for (const StoredFile& file : s.files) {
        std::string error;
        // An empty path is the sign of failure, with the reason in `error`. The file is made first
        // and then reopened by name for writing.
        std::string path = platform::CreateTempFile(settings.tempDirectory, "UPL", error);
        if (path.empty()) return Fail("no temporary file in TEMP for " + ShownText(file.name) + ": " + error);
        request.Uploads().Add({file.field, file.name, path, file.type});
        std::FILE* out = std::fopen(path.c_str(), "wb");
        if (out == nullptr) return Fail("cannot write " + path + ": " + std::strerror(errno));
        archive.FileContent(s.id, file.name, [&](std::string_view bytes) { std::fwrite(bytes.data(), 1, bytes.size(), out); });
        if (std::fclose(out) != 0) return Fail("cannot write " + path);
    }
    return true;
}

// Spam, a file that cannot be rebuilt and a recipient no longer allowed each end the call before
// SendFormMail, with the stored submission unchanged. Keep new checks of this kind above the try
// block, since the archive is updated from there on.
int Resend(SubmissionArchive& archive, std::int64_t id, const Settings& settings, MailJob& job) {
    std::optional<Submission> found = archive.Find(id);
    if (!found) return Fail("no submission " + std::to_string(id) + " in the store"), 1;
    if (found->state == DeliveryState::kSpam) return Fail("submission " + std::to_string(id) + " is spam; not sent"), 1;
    CgiRequest request;
    if (!Rebuild(archive, *found, settings, request)) return 1;
    if (!CheckRecipients(request, settings)) {
        return Fail("submission " + std::to_string(id) +
                    " names a recipient that today's settings do not allow; nothing was sent"),
               1;
    }
    std::string messageId;
    try {
        // The callback receives the new Message-ID while SendFormMail is still running. The
        // archive is told at once, and `messageId` keeps it for the handler below, which must know
        // how far the sending came.
        SendResult result = SendFormMail(request, settings, job, {}, [&](const std::string& made) {
            messageId = made;
            archive.Renew(id, made);
        });
        // Tested before SetState, so that a submission for which no mail was tried keeps its
        // state.
        if (result == SendResult::kDisabled) return Fail("submission " + std::to_string(id) + " asks for no mail (DISABLE_MAIL)"), 1;
        archive.SetState(id, StateAfter(result));
        std::printf("submission %lld: %s as %s\n", static_cast<long long>(id),
                    result == SendResult::kSent ? "mailed again" : "spooled again", messageId.c_str());
        return result == SendResult::kRefused ? 1 : 0;
    } catch (const RequestEnd& end) {
        // An empty `messageId` means that sending stopped before a message was made, so the stored
        // state stays as it was; otherwise the attempt is recorded as failed.
        if (!messageId.empty()) archive.SetState(id, DeliveryState::kFailed);
        return Fail("submission " + std::to_string(id) + " was not sent: " +
                    (end.failureMessage ? *end.failureMessage : std::string("see the log")) +
                    " (the log file says why)"),
               1;
    }
}

int Run(const Options& options, const Settings& settings, MailJob& job) {
    std::unique_ptr<SubmissionArchive> archive = OpenConfiguredArchive(settings, StoreOpening::kExisting);
    if (options.action == "list") return List(*archive, options.filter);
    if (options.action == "export") return Export(*archive, options);
    if (options.action == "purge") {
        std::int64_t removed = RemoveOlderSubmissions(*archive, settings, *options.olderThanDays, std::time(nullptr));
        std::printf("%lld submissions older than %d days removed\n", static_cast<long long>(removed),
                    *options.olderThanDays);
        return 0;
    }
    if (options.action == "erase") {
        std::int64_t removed = archive->RemoveByEmail(options.email);
        std::printf("%lld submissions of %s removed\n", static_cast<long long>(removed), ShownText(options.email).c_str());
        return 0;
    }
    // Only show, resend and attachment get this far, and ParseOptions has made sure that each has
    // its ID as the first word. Attachment alone has a second word, read in the last line.
    std::optional<std::int64_t> id = IdOf(options.words[0]);
    if (!id) return 2;
    if (options.action == "show") return Show(*archive, *id);
    if (options.action == "resend") return Resend(*archive, *id, settings, job);
    return Attachment(*archive, *id, options.words[1], options.output);
}

}  // namespace

// The order is fixed by what each step needs: the settings file is judged before it is read, while
// the Sendmail path is known only once ApplyConfiguration has run, hence a second root check. Both
// checks apply to every action, not just to resend.
int RunSubmissions(const std::vector<std::string>& arguments) {
    Options options;
    if (!ParseOptions(arguments, options)) return 2;
    std::string iniPath = options.ini.empty() ? FindFormgateIni() : options.ini;
    if (!MayActAsRoot("submissions", {{"the settings file", iniPath}})) return 1;
    MailJob job;
    InitMailJob(&job);
    Settings settings;
    // ApplyConfiguration takes a request as well; a command line has none, so an empty one is
    // passed and not looked at again.
    CgiRequest unused;
    ApplyConfiguration(iniPath, platform::CurrentDirectory(), job, unused, settings);
    // resend delivers: as root, through nothing the web server's user could have changed.
    if (!MayActAsRoot("submissions", {{"the Sendmail program", settings.sendmail}})) return 1;
    if (!StoreConfigured(settings)) {
        // `iniPath` is empty when the search found no file, so the message names either the
        // missing file or the one that lacks the setting.
        Fail((iniPath.empty() ? std::string("no QUILPT.ini was found, so") : iniPath) +
             " sets no Store: formgate keeps no submissions");
        return 1;
    }
    try {
        return Run(options, settings, job);
    } catch (const StoreError& error) {
        Fail(error.what());
        return 1;
    }
}
