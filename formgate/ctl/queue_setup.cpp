/*
 * Builds the complete, checked setup that the queue service works from, or gives the reason why
 * there is none. LoadServiceSetup reads the settings into a new object, checks them, then loads
 * the signing key and, where the connection is encrypted, the certificates. Nothing is handed out
 * before the last step succeeds, so a caller that reloads can keep its old setup untouched.
 */
#include "formgate/ctl/queue_setup.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "formgate/mail/delivery/delivery_signer.h"
#include "formgate/request/configuration.h"
#include "formgate/tls/tls_client.h"
#include "platform/directories.h"

namespace {

constexpr int kMaxConnections = 64;

// "" when the numbers of the service are usable, else which is not.
std::string NumberProblem(const Settings& settings) {
    struct Range {
        const char* name;
        int value;
        int low;
        int high;
    } ranges[] = {
        {"QueueConnections", settings.queueConnections, 1, kMaxConnections},
        {"QueueReuseMessages", settings.queueReuseMessages, 1, 1000000},
        {"QueueScanSeconds", settings.queueScanSeconds, 1, 86400},
        {"SpoolExpireHours", settings.spoolExpireHours, 0, 100000},
    };
    // Both limits are allowed values, and the first number out of range is the one named:
    // QueueConnections=65 gives "QueueConnections=65 is not between 1 and 64".
    for (const Range& range : ranges) {
        if (range.value < range.low || range.value > range.high) {
            return std::string(range.name) + "=" + std::to_string(range.value) + " is not between " +
                   std::to_string(range.low) + " and " + std::to_string(range.high);
        }
    }
    return "";
}

}  // namespace

// Defined here, where tls_client.h makes ClientContext complete; the header only declares it, and
// a unique_ptr cannot delete an incomplete type.
ServiceSetup::ServiceSetup() = default;
ServiceSetup::~ServiceSetup() = default;

std::shared_ptr<const ServiceSetup> LoadServiceSetup(const std::string& iniPath, bool foreground, int generation,
                                                     std::string& why) {
    if (iniPath.empty()) {
        why = "no QUILPT.ini was found (give it with --ini FILE)";
        return nullptr;
    }
    // Asked beforehand, since the ApplySettings call below yields no result to test and errno
    // still tells the reason here.
    if (access(iniPath.c_str(), R_OK) != 0) {
        why = iniPath + " cannot be read: " + std::strerror(errno);
        return nullptr;
    }
    auto setup = std::make_shared<ServiceSetup>();
    setup->generation = generation;
    InitMailJob(&setup->job);
    ApplySettings(iniPath, platform::CurrentDirectory(), setup->job, setup->settings);
    // Set after ApplySettings, so the caller's choice has the last word.
    setup->job.logToStandardError = foreground;
    const Settings& settings = setup->settings;
    if (settings.spoolDir.empty()) {
        why = iniPath + " sets no SpoolDir in its [Quillpost] section, so there is no spool to deliver";
        return nullptr;
    }
    why = NumberProblem(settings);
    if (why.empty() && setup->job.security == SmtpSecurity::kUnknown) {
        why = "SMTP_Security=" + settings.smtpSecurity + " is none of none, starttls and tls";
    }
    if (!why.empty()) {
        why = iniPath + ": " + why;
        return nullptr;
    }
    setup->signer = std::make_unique<DeliverySigner>(settings);
    if (std::string error; !setup->signer->Load(error)) {
        why = iniPath + ": " + error;
        return nullptr;
    }
    if (setup->job.security != SmtpSecurity::kNone) {
        std::string error;
        setup->tls = tls::ClientContext::Make(settings.caFile, error);
        if (!setup->tls) {
            why = iniPath + ": the trusted certificates" +
                  (settings.caFile.empty() ? std::string(" of the system") : " of CAFile " + settings.caFile) +
                  " cannot be loaded: " + error;
            return nullptr;
        }
        // The job gets a plain pointer, valid while this setup lives; job and context therefore
        // have to stay in the same object.
        setup->job.tlsContext = setup->tls.get();
    }
    return setup;
}
