/*
 * Prints what the sections of the settings file mean in effect: the recipient aliases, each form
 * with the values it ends up with, and whatever is ignored. ReportSections reads the raw sections
 * from the file but takes the forms from `settings`, so both arguments have to come from the same
 * file. The raw entries serve to spot repeats and to tell where a value came from; the effective
 * values come from SettingsOfForm. Asking for one form prints that form alone.
 */
#include "formgate/ctl/sections_report.h"
#include "formgate/ctl/shown_setting.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <vector>

#include "formgate/ctl/closest_name.h"
#include "formgate/request/ini_sections.h"
#include "formgate/request/settings.h"
#include "formgate/request/settings_reader.h"
#include "platform/ascii.h"
#include "platform/profile.h"

namespace {

using platform::ProfileEntry;
using platform::ProfileSection;

// Whether an earlier entry of `entries` than `at` has the same key.
bool GivenBefore(const std::vector<ProfileEntry>& entries, std::size_t at) {
    return std::any_of(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(at),
                       [&](const ProfileEntry& entry) { return platform::EqualsIgnoreCase(entry.key, entries[at].key); });
}

// The result points into `sections`, so it is good only while that vector lives unchanged; null
// when no section has the name.
const ProfileSection* FirstSection(const std::vector<ProfileSection>& sections, std::string_view name) {
    for (const ProfileSection& section : sections) {
        if (platform::EqualsIgnoreCase(section.name, name)) return &section;
    }
    return nullptr;
}

void ReportAliases(const ProfileSection& recipients) {
    std::printf("Recipient aliases of [%s] (RECIPIENT may name one instead of its addresses):\n",
                std::string(kRecipientsSection).c_str());
    for (std::size_t i = 0; i < recipients.entries.size(); ++i) {
        const ProfileEntry& entry = recipients.entries[i];
        if (GivenBefore(recipients.entries, i)) {
            std::printf("  %s is given again; formgate uses the first one.\n", entry.key.c_str());
        } else {
            std::printf("  %-18s = %s\n", entry.key.c_str(), entry.value.c_str());
        }
    }
}

// What a form's section may set: the directives and the per-form keys.
std::vector<std::string_view> FormKeys() {
    std::vector<std::string_view> keys(kFormDirectives.begin(), kFormDirectives.end());
    for (const KnownSetting& known : KnownSettings()) {
        if (known.perForm) keys.push_back(known.name);
    }
    return keys;
}

// A setting is held as a text or a number member, reached through the pointer that is not null;
// with neither the value is empty.
std::string ValueOf(const Settings& settings, const KnownSetting& known) {
    if (known.text != nullptr) return settings.*known.text;
    return known.number != nullptr ? std::to_string(settings.*known.number) : std::string();
}

// Goes through the form twice: first over what is written in it, to print directives and collect
// notes, then over every per-form setting, to print the value in effect. The notes are printed
// last so that they do not break up the list of values.
void ReportForm(const FormSection& form, const Settings& site, const std::vector<ProfileEntry>& quillpost) {
    std::printf("  [%s %s]\n", std::string(kFormSectionWord).c_str(), form.name.c_str());
    std::vector<std::string> notes;
    for (std::size_t i = 0; i < form.entries.size(); ++i) {
        const ProfileEntry& entry = form.entries[i];
        const KnownSetting* known = FindKnownSetting(entry.key);
        // Repeats are caught first, so a key given twice gets one note for the second and is not
        // judged again. A per-form setting matches none of the branches on purpose, as the second
        // loop prints it.
        if (GivenBefore(form.entries, i)) {
            notes.push_back(entry.key + " is given again; formgate uses the first one.");
        } else if (IsFormDirective(entry.key)) {
            std::printf("    %-18s = %s\n", platform::AsciiUpper(entry.key).c_str(), entry.value.c_str());
        } else if (known != nullptr && !known->perForm) {
            notes.push_back(entry.key + " = " + entry.value + ": not a setting of a form; formgate ignores it here (it belongs in [" +
                            kIniSection + "])");
        } else if (known == nullptr) {
            notes.push_back("UNKNOWN KEY " + entry.key + " = " + entry.value + ": formgate ignores it" +
                            DidYouMean(ClosestName(entry.key, FormKeys())));
        }
    }
    // Merges the site's values with the form's, so the loop below shows what a request for this
    // form would use.
    const Settings own = SettingsOfForm(site, form);
    for (const KnownSetting& known : KnownSettings()) {
        if (!known.perForm) continue;
        const bool inQuillpost = std::any_of(quillpost.begin(), quillpost.end(), [&](const ProfileEntry& entry) {
            return platform::EqualsIgnoreCase(entry.key, known.name);
        });
        // The nearest source wins: a key in both the form and [Quillpost] gets no remark, one only
        // in [Quillpost] is marked as from there, and one in neither is marked as the default.
        const char* origin = form.Find(known.name) != nullptr ? ""
                             : inQuillpost                    ? " (from [Quillpost])"
                                                              : " (not set: the default)";
        std::printf("    %-18s = %s%s\n", std::string(known.name).c_str(),
                    ShownSettingValue(known.name, ValueOf(own, known)).c_str(), origin);
    }
    for (const std::string& note : notes) std::printf("    %s\n", note.c_str());
}

// The section a name that formgate does not know was most likely meant to be.
std::string_view LikelySection(std::string_view name, std::string& formGuess) {
    std::vector<std::string_view> candidates = {kIniSection, kRecipientsSection, kFormSectionWord};
    const std::size_t blank = name.find_first_of(" \t");
    if (blank != std::string_view::npos) {
        formGuess = std::string(kFormSectionWord) + std::string(name.substr(blank));
        candidates.push_back(formGuess);
    }
    return ClosestName(name, candidates);
}

// Sorts each section into one of four cases, in this order: the form word without a name, an
// unknown name, a repeat, or a section in use, which adds no line. The first two skip the repeat
// test, so an unknown section given twice is reported as unknown both times.
void ReportIgnoredSections(const std::vector<ProfileSection>& sections) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < sections.size(); ++i) {
        const std::string& name = sections[i].name;
        const std::string_view form = FormSectionName(name);
        const bool known = platform::EqualsIgnoreCase(name, kIniSection) ||
                           platform::EqualsIgnoreCase(name, kRecipientsSection) || !form.empty();
        if (platform::EqualsIgnoreCase(name, kFormSectionWord)) {
            lines.push_back("UNKNOWN SECTION [" + name + "]: formgate ignores it (a form's section names it: [" +
                            std::string(kFormSectionWord) + " NAME])");
            continue;
        }
        if (!known) {
            std::string formGuess;
            std::string_view guess = LikelySection(name, formGuess);
            lines.push_back("UNKNOWN SECTION [" + name + "]: formgate ignores it" +
                            (guess.empty() ? std::string() : " (did you mean [" + std::string(guess) + "]?)"));
            continue;
        }
        const bool again = std::any_of(sections.begin(), sections.begin() + static_cast<std::ptrdiff_t>(i),
                                       [&](const ProfileSection& earlier) {
                                           const std::string_view earlierForm = FormSectionName(earlier.name);
                                           // Forms are compared by form name and the others by
                                           // their whole name. An earlier section that is no form
                                           // has an empty form name and so cannot match a form.
                                           return form.empty() ? platform::EqualsIgnoreCase(earlier.name, name)
                                                               : platform::EqualsIgnoreCase(earlierForm, form);
                                       });
        if (again) lines.push_back("[" + name + "] is given again; formgate uses the first one.");
    }
    // Without this the heading would stand above nothing.
    if (lines.empty()) return;
    std::printf("Sections formgate ignores:\n");
    for (const std::string& line : lines) std::printf("  %s\n", line.c_str());
}

}  // namespace

bool ReportSections(const std::string& iniPath, const Settings& settings, const std::string& onlyForm) {
    std::vector<ProfileSection> sections;
    // Without a file the list stays empty, and the steps below then find no section to report.
    if (!iniPath.empty()) sections = platform::ReadProfileSections(iniPath);
    const ProfileSection* quillpost = FirstSection(sections, kIniSection);
    const std::vector<ProfileEntry> none;
    // Refers to an empty list when there is no [Quillpost] section, so ReportForm needs no test
    // for null.
    const std::vector<ProfileEntry>& quillpostEntries = quillpost != nullptr ? quillpost->entries : none;
    if (!onlyForm.empty()) {
        const FormSection* form = FindFormSection(settings.forms, onlyForm);
        // False means that no form has this name; nothing has been printed by then, so the caller
        // can say so itself.
        if (form == nullptr) return false;
        std::printf("Form section (FORM=%s picks it):\n", form->name.c_str());
        ReportForm(*form, settings, quillpostEntries);
        return true;
    }
    if (const ProfileSection* recipients = FirstSection(sections, kRecipientsSection)) ReportAliases(*recipients);
    if (!settings.forms.empty()) {
        std::printf("Form sections (FORM=NAME picks [Form NAME]; its values beat the page's and [%s]'s):\n",
                    kIniSection);
        for (const FormSection& form : settings.forms) ReportForm(form, settings, quillpostEntries);
    }
    ReportIgnoredSections(sections);
    return true;
}
