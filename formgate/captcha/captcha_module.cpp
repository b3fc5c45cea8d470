// The CAPTCHA module: siteverify.h's check behind the C table of captcha_module_table.h. Nothing
// thrown inside leaves it: a failure to ask becomes a failed verdict with its reason.
#include <cstring>
#include <exception>
#include <string>

#include "formgate/captcha/captcha_module_table.h"
#include "formgate/captcha/siteverify.h"
#include "platform/loadable_module.h"

namespace {

std::string Text(const CaptchaModuleText& text) { return std::string(text.bytes, text.size); }

void Verify(const CaptchaModuleQuery* query, CaptchaModuleVerdict* verdict) noexcept {
    SiteverifyVerdict found;
    try {
        found = VerifyCaptchaToken(
            {Text(query->url), Text(query->secret), Text(query->token), Text(query->remoteIp), Text(query->caFile)});
    } catch (const std::exception& failure) {
        found = {false, failure.what()};
    }
    verdict->passed = found.passed ? 1 : 0;
    std::size_t count = found.detail.size() < sizeof verdict->detail ? found.detail.size() : sizeof verdict->detail - 1;
    std::memcpy(verdict->detail, found.detail.data(), count);
    verdict->detail[count] = '\0';
}

constexpr CaptchaModuleTable kTable{Verify};

}  // namespace

FG_MODULE_ENTRY const void* fg_module_interface(unsigned version) {
    return version == kCaptchaModuleVersion ? &kTable : nullptr;
}
