/*
 * Looks up names in the lists read from the INI file, ignoring letter case. The searches run from
 * the front and stop at the first match, which is what makes the first of two equal names count;
 * the pointers they return point into the caller's list.
 */
#include "formgate/request/ini_sections.h"

#include <algorithm>

#include "platform/ascii.h"

bool IsFormDirective(std::string_view key) {
    return std::any_of(kFormDirectives.begin(), kFormDirectives.end(),
                       [key](std::string_view directive) { return platform::EqualsIgnoreCase(key, directive); });
}

const std::string* FormSection::Find(std::string_view key) const {
    for (const platform::ProfileEntry& entry : entries) {
        if (platform::EqualsIgnoreCase(entry.key, key)) return &entry.value;
    }
    return nullptr;
}

std::string_view FormSectionName(std::string_view sectionName) {
    const std::size_t word = kFormSectionWord.size();
    // The blank after the word is required: "Form contact" gives "contact", while "Form" alone and
    // "Formular" give nothing. The size test comes first, so that reading the character after the
    // word stays in range.
    if (sectionName.size() <= word || !platform::EqualsIgnoreCase(sectionName.substr(0, word), kFormSectionWord) ||
        (sectionName[word] != ' ' && sectionName[word] != '\t')) {
        return {};
    }
    const std::size_t name = sectionName.find_first_not_of(" \t", word);
    return name == std::string_view::npos ? std::string_view() : sectionName.substr(name);
}

const RecipientAlias* FindAlias(const std::vector<RecipientAlias>& aliases, std::string_view name) {
    for (const RecipientAlias& alias : aliases) {
        if (platform::EqualsIgnoreCase(alias.name, name)) return &alias;
    }
    return nullptr;
}

const FormSection* FindFormSection(const std::vector<FormSection>& forms, std::string_view name) {
    for (const FormSection& form : forms) {
        if (platform::EqualsIgnoreCase(form.name, name)) return &form;
    }
    return nullptr;
}
