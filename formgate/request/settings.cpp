/*
 * Hands out the constant key table and searches it front to back; the returned pointers stay valid
 * all run.
 */
#include "formgate/request/settings.h"

#include "platform/ascii.h"

std::span<const KnownSetting> KnownSettings() { return kKnownSettings; }

const KnownSetting* FindKnownSetting(std::string_view name) {
    for (const KnownSetting& setting : kKnownSettings) {
        if (platform::EqualsIgnoreCase(setting.name, name)) return &setting;
    }
    return nullptr;
}
