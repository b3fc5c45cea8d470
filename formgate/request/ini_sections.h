// The sections of QUILPT.ini beside [Quillpost], read with it in one read (settings_reader.h):
// [Recipients], whose keys are aliases a form's RECIPIENT may name instead of addresses, and
// [Form NAME], the settings of the form whose hidden field FORM is NAME. A form section may set
// the form directives of kFormDirectives and the keys of kKnownSettings marked per form; the
// section's word beats the page's and [Quillpost]'s. Names match without regard to letter case;
// of two equal names the first counts.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/profile.h"

inline constexpr std::string_view kRecipientsSection = "Recipients";
inline constexpr std::string_view kFormSectionWord = "Form";
// The hidden field that names a form's section.
inline constexpr std::string_view kFormField = "FORM";

// The directives a form section may set, under their own names.
inline constexpr std::array<std::string_view, 15> kFormDirectives = {
    "RECIPIENT", "SUBJECT",  "REQUIRED", "SORTORDER", "REDIRECT", "REDIR_MISSING", "TEMPLATE_WEB", "LINKBACK",
    "LINKBACKTEXT", "BGCOLOR", "BGIMAGE", "TEXTCOLOR", "FULLHEAD", "PGP_TARGET", "DISABLE_MAIL",
};

bool IsFormDirective(std::string_view key);

// ALIAS=address[, address...]; the addresses as written, uncut.
struct RecipientAlias {
    std::string name;
    std::string addresses;
};

struct FormSection {
    std::string name;  // NAME of [Form NAME]
    std::vector<platform::ProfileEntry> entries;

    // The value of the key's first entry, or nullptr when the section does not set it.
    const std::string* Find(std::string_view key) const;
};

// NAME when the section's name is "Form NAME" (blanks between them), else empty.
std::string_view FormSectionName(std::string_view sectionName);

// The alias of that name, or nullptr.
const RecipientAlias* FindAlias(const std::vector<RecipientAlias>& aliases, std::string_view name);

// The section of the form of that name, or nullptr.
const FormSection* FindFormSection(const std::vector<FormSection>& forms, std::string_view name);
