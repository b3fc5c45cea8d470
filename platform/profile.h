// Profile (INI) files: reading a text or an integer by section and key, and writing a text.
// Section and key names match without regard to letter case; blanks around a value are dropped
// and matching quotes removed; an absent key yields the default, an empty one the empty text.
// Values are cut to kMaxPath characters. A write replaces the file atomically and keeps every
// other line as it was.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

std::string ReadProfileString(const std::string& path, std::string_view section, std::string_view key,
                              std::string_view fallback);

// The decimal integer at the start of the value (optional sign; no digits gives 0); the
// fallback when the key is absent.
int ReadProfileInt(const std::string& path, std::string_view section, std::string_view key, int fallback);

struct ProfileEntry {
    std::string key;
    std::string value;
};

// Every key of the first section named `section`, in file order, with its value as
// ReadProfileString finds it but not cut; empty when the file or the section is absent. One read
// of the file for all the keys of a section.
std::vector<ProfileEntry> ReadProfileSection(const std::string& path, std::string_view section);

struct ProfileSection {
    std::string name;  // as written between the brackets, blanks around it dropped
    std::vector<ProfileEntry> entries;
};

// Every section of the file in file order, each with its keys as ReadProfileSection finds them;
// a name given twice appears twice. Empty when the file is absent. One read of the file.
std::vector<ProfileSection> ReadProfileSections(const std::string& path);

// The content of a profile file with key=value set in the section: the key's first line in the
// section gets the new value, else the key goes after the section's last line, else the section
// and the key are appended. Every other line stays as it was, line ends included.
std::string SetProfileValue(const std::string& content, std::string_view section, std::string_view key,
                            std::string_view value);

// Sets key=value in the section, adding the key, the section or the file when absent. On failure
// returns false and puts the reason into `error`; the file is then unchanged.
bool WriteProfileString(const std::string& path, std::string_view section, std::string_view key,
                        std::string_view value, std::string& error);

}  // namespace platform
