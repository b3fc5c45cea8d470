#include "formgate/request/settings_reader.h"

#include <vector>

#include "platform/ascii.h"
#include "platform/profile.h"
#include "platform/text_limit.h"

namespace {

// The first entry of the key, as a single-key read would find it.
const std::string* FindEntry(const std::vector<platform::ProfileEntry>& entries, std::string_view key) {
    for (const platform::ProfileEntry& entry : entries) {
        if (platform::EqualsIgnoreCase(entry.key, key)) return &entry.value;
    }
    return nullptr;
}

}  // namespace

Settings ReadSettings(const std::string& iniPath, const std::string& currentDirectory) {
    std::vector<platform::ProfileEntry> entries;
    if (!iniPath.empty()) entries = platform::ReadProfileSection(iniPath, kIniSection);
    Settings settings;
    for (const KnownSetting& known : kKnownSettings) {
        const std::string* value = FindEntry(entries, known.name);
        if (known.text != nullptr) {
            std::string_view fallback = known.fallback == kCurrentDirectoryFallback ? currentDirectory : known.fallback;
            settings.*known.text = platform::CutText(value != nullptr ? std::string_view(*value) : fallback,
                                                     known.limit);
        } else if (known.number != nullptr) {
            settings.*known.number = platform::LeadingInt(value != nullptr ? std::string_view(*value) : known.fallback);
        }
    }
    if (!settings.pgpDirectory.empty() && settings.pgpDirectory.back() != '/') settings.pgpDirectory += '/';
    return settings;
}
