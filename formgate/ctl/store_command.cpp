#include "formgate/ctl/store_command.h"

#include <cstdio>

#include "formgate/base/mail_job.h"
#include "formgate/ctl/ini_location.h"
#include "formgate/ctl/root_guard.h"
#include "formgate/ctl/store_access.h"
#include "formgate/request/cgi_request.h"
#include "formgate/request/configuration.h"
#include "formgate/request/configured_store.h"
#include "formgate/request/settings.h"
#include "formgate/store/store_error.h"
#include "formgate/store/store_target.h"
#include "platform/directories.h"

int RunStoreCommand(const std::vector<std::string>& arguments) {
    std::string ini;
    std::string action;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == "--ini" && i + 1 < arguments.size()) {
            ini = arguments[++i];
        } else if (action.empty() && arguments[i] == "migrate") {
            action = arguments[i];
        } else {
            action.clear();
            break;
        }
    }
    if (action.empty()) {
        std::fputs("usage: formgatectl store [--ini FILE] migrate\n", stderr);
        return 2;
    }
    const std::string iniPath = ini.empty() ? FindFormgateIni() : ini;
    if (!MayActAsRoot("store", {{"the settings file", iniPath}})) return 1;
    MailJob job;
    InitMailJob(&job);
    Settings settings;
    CgiRequest unused;
    ApplyConfiguration(iniPath, platform::CurrentDirectory(), job, unused, settings);
    if (!StoreConfigured(settings)) {
        std::fprintf(stderr, "formgatectl store: %s sets no Store\n", iniPath.empty() ? "no QUILPT.ini found" : iniPath.c_str());
        return 1;
    }
    try {
        std::unique_ptr<SubmissionArchive> archive = OpenConfiguredArchive(settings, StoreOpening::kMigrate);
        const SchemaState schema = archive->Schema();
        const std::string shown = ShownStoreSetting(settings.store);
        if (archive->OpenedAtVersion() == schema.version) {
            std::printf("%s: schema version %d already, %lld submissions; nothing to do\n", shown.c_str(), schema.version,
                        static_cast<long long>(schema.submissions));
        } else {
            std::printf("%s: schema version %d -> %d, %lld submissions kept\n", shown.c_str(), archive->OpenedAtVersion(),
                        schema.version, static_cast<long long>(schema.submissions));
        }
        return 0;
    } catch (const StoreError& error) {
        std::fprintf(stderr, "formgatectl store: %s\n", error.what());
        return 1;
    }
}
