// formgate's VerifyCaptchaToken: the same check, from the CAPTCHA module opened on the first
// check, so that a run without one never loads libcurl. formgatectl and the tests link the
// library itself (siteverify.cpp) instead.
#include <string>

#include "formgate/captcha/captcha_module_table.h"
#include "formgate/captcha/siteverify.h"
#include "platform/loadable_module.h"
#include "platform/module_directories.h"

namespace {

CaptchaModuleText TextOf(const std::string& text) { return {text.data(), text.size()}; }

}  // namespace

SiteverifyVerdict VerifyCaptchaToken(const SiteverifyQuery& query) {
    std::string error;
    const auto* table = platform::OpenModule<CaptchaModuleTable>(kCaptchaModuleFile, platform::ModuleDirectories(),
                                                                 kCaptchaModuleVersion, error);
    if (table == nullptr) return {false, "the CAPTCHA check is not available: " + error};
    const CaptchaModuleQuery moduleQuery{TextOf(query.url), TextOf(query.secret), TextOf(query.token),
                                         TextOf(query.remoteIp), TextOf(query.caFile)};
    CaptchaModuleVerdict verdict{};
    table->verify(&moduleQuery, &verdict);
    return {verdict.passed != 0, verdict.detail};
}
