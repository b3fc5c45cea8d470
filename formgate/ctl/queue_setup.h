// What formgatectl queue serve keeps loaded, which a CGI run makes anew each time: the settings of
// QUILPT.ini read once, the mail job made of them, the DKIM key and the TLS context with its
// trusted certificates. Read at the start and again on SIGHUP; a file that cannot be used (it
// cannot be read, sets no SpoolDir, has a value out of range, a key or certificates that do not
// load) gives no setup, only the reason, so the service keeps the one it has.
#pragma once

#include <memory>
#include <string>

#include "formgate/mail/delivery/delivery_pool.h"

namespace tls {
class ClientContext;
}

struct ServiceSetup final : LaneSetup {
    ServiceSetup();
    ~ServiceSetup() override;
    std::unique_ptr<tls::ClientContext> tls;  // lent to the job
};

// `foreground`: the log's entries go to standard error too. Null with the reason in `why`.
std::shared_ptr<const ServiceSetup> LoadServiceSetup(const std::string& iniPath, bool foreground, int generation,
                                                     std::string& why);
