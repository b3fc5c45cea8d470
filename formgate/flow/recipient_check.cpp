#include "formgate/flow/recipient_check.h"

#include <string>
#include <vector>

#include "formgate/base/text.h"
#include "formgate/mail/mail_header.h"
#include "formgate/request/cgi_request.h"
#include "formgate/request/settings.h"
#include "platform/ascii.h"
#include "platform/text_limit.h"

namespace {

std::string_view Unbracketed(std::string_view address) {
    if (address.size() >= 2 && address.front() == '<' && address.back() == '>') {
        return address.substr(1, address.size() - 2);
    }
    return address;
}

class AllowList {
public:
    explicit AllowList(const Settings& settings)
        : fallback_(settings.defaultRecipient.empty() ? "webmaster" : settings.defaultRecipient),
          allowed_(settings.allowedRecipients) {
        for (std::string_view item : SplitItems(fallback_, kAddressSeparators)) {
            if (!Unbracketed(item).empty()) {
                entries_.push_back(Unbracketed(item));
            }
        }
        std::vector<std::string_view> configured = SplitItems(allowed_, kListSeparators);
        // A value that fills the whole profile buffer may have been cut inside its last entry,
        // and a cut "@domain" would name another domain.
        if (allowed_.size() >= platform::kMaxPath && !configured.empty()) {
            configured.pop_back();
        }
        entries_.insert(entries_.end(), configured.begin(), configured.end());
    }

    bool Allows(std::string_view item) const {
        const std::string_view address = Unbracketed(item);
        const std::size_t at = address.find('@');
        const bool oneAt = at != std::string_view::npos && address.find('@', at + 1) == std::string_view::npos;
        for (std::string_view entry : entries_) {
            const bool domainEntry = entry.front() == '@';
            if (domainEntry ? oneAt && platform::EqualsIgnoreCase(address.substr(at), entry)
                            : platform::EqualsIgnoreCase(address, entry)) {
                return true;
            }
        }
        return false;
    }

private:
    std::string fallback_;
    std::string allowed_;
    std::vector<std::string_view> entries_;  // views into the two texts above
};

}  // namespace

int CheckRecipients(const CgiRequest& request, const Settings& settings) {
    const AllowList allowList(settings);
    const std::string recipients = request.GetFormValue("RECIPIENT");
    // The composed line may end in an address cut short, which must pass the check as well.
    const std::string line = ComposeRecipientLine(recipients);
    for (const std::string& text : {recipients, line.substr(kRecipientLinePrefix.size())}) {
        for (std::string_view item : SplitItems(text, kAddressSeparators)) {
            if (!allowList.Allows(item)) {
                return 0;
            }
        }
    }
    return 1;
}
