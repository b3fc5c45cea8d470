/*
 * Turns the sections of an initialisation file into one Settings record and derives variants of
 * it. ReadSettings walks kKnownSettings and hands each key's value or fallback to Apply, which
 * writes through the member pointer held in the table. SettingsOfForm runs the same Apply over a
 * copy of the site's record, and WidestUploadSettings calls it for each form section.
 */
#include "formgate/request/settings_reader.h"

#include <algorithm>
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

void Apply(const KnownSetting& known, std::string_view value, Settings& settings) {
    // A key that names neither member, such as ReceiptNumber, falls through and changes nothing.
    if (known.text != nullptr) {
        settings.*known.text = platform::CutText(value, known.limit);
    } else if (known.number != nullptr) {
        settings.*known.number = platform::LeadingInt(value);
    }
}

// The entries of the first section of that name, or nullptr.
const std::vector<platform::ProfileEntry>* FirstSection(const std::vector<platform::ProfileSection>& sections,
                                                        std::string_view name) {
    for (const platform::ProfileSection& section : sections) {
        if (platform::EqualsIgnoreCase(section.name, name)) return &section.entries;
    }
    return nullptr;
}

}  // namespace

Settings ReadSettings(const std::string& iniPath, const std::string& currentDirectory) {
    std::vector<platform::ProfileSection> sections;
    if (!iniPath.empty()) sections = platform::ReadProfileSections(iniPath);
    static const std::vector<platform::ProfileEntry> kNone;
    const std::vector<platform::ProfileEntry>* quillpost = FirstSection(sections, kIniSection);
    const std::vector<platform::ProfileEntry>& entries = quillpost != nullptr ? *quillpost : kNone;
    Settings settings;
    for (const KnownSetting& known : kKnownSettings) {
        const std::string* value = FindEntry(entries, known.name);
        std::string_view fallback = known.fallback == kCurrentDirectoryFallback ? currentDirectory : known.fallback;
        // An entry that is present but empty still counts as set: its empty value goes to Apply,
        // not the fallback.
        Apply(known, value != nullptr ? std::string_view(*value) : fallback, settings);
    }
    if (!settings.pgpDirectory.empty() && settings.pgpDirectory.back() != '/') settings.pgpDirectory += '/';

    if (const auto* recipients = FirstSection(sections, kRecipientsSection)) {
        for (const platform::ProfileEntry& entry : *recipients) settings.aliases.push_back({entry.key, entry.value});
    }
    // This loop moves entries out of the sections, so it must come after the reads through
    // quillpost and recipients, which point into the same vector.
    for (platform::ProfileSection& section : sections) {
        const std::string_view name = FormSectionName(section.name);
        if (!name.empty() && FindFormSection(settings.forms, name) == nullptr) {
            settings.forms.push_back({std::string(name), std::move(section.entries)});
        }
    }
    return settings;
}

Settings SettingsOfForm(const Settings& site, const FormSection& form) {
    Settings settings = site;
    for (const KnownSetting& known : kKnownSettings) {
        // A key not marked perForm is skipped even when the form's section names it, so the site's
        // value stands.
        const std::string* value = known.perForm ? form.Find(known.name) : nullptr;
        if (value != nullptr) Apply(known, *value, settings);
    }
    return settings;
}

Settings WidestUploadSettings(const Settings& site) {
    Settings widest = site;
    for (const FormSection& form : site.forms) {
        const Settings own = SettingsOfForm(site, form);
        widest.maxUploadBytes = std::max(widest.maxUploadBytes, own.maxUploadBytes);
        widest.maxUploads = std::max(widest.maxUploads, own.maxUploads);
        // An empty list means any type, so once either side is empty the result stays empty
        // through the remaining forms. A site with pdf and a form with jpg give pdf,jpg; a form
        // that sets none inherits pdf and only repeats it.
        if (widest.uploadTypes.empty() || own.uploadTypes.empty()) {
            widest.uploadTypes.clear();
        } else {
            widest.uploadTypes += "," + own.uploadTypes;
        }
    }
    return widest;
}
