/*
 * Reduces the name a browser sent to a bare file name and matches extensions against a list. Both
 * slashes end a directory part, so C:\docs\a.pdf becomes a.pdf.
 */
#include "formgate/request/upload_file_name.h"

#include "formgate/base/text.h"
#include "platform/ascii.h"

std::string UploadFileName(std::string_view sentName) {
    std::size_t separator = sentName.find_last_of("/\\");
    if (separator != std::string_view::npos) sentName.remove_prefix(separator + 1);
    std::string name;
    for (char c : sentName) {
        auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F) name += c;
    }
    if (name.size() > kMaxUploadNameBytes) {
        std::size_t cut = kMaxUploadNameBytes;
        // Back off to the start of a UTF-8 sequence, so the cut leaves no half character.
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
        // name[cut] is the first byte dropped. If a two-byte character fills bytes 254 and 255,
        // the cut moves from 255 to 254 and drops it whole.
        name.resize(cut);
    }
    return name;
}

bool HasAllowedExtension(std::string_view name, std::string_view extensions) {
    std::vector<std::string_view> allowed = SplitItems(extensions, kListSeparators);
    if (allowed.empty()) return true;
    std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return false;
    std::string_view extension = name.substr(dot + 1);
    for (std::string_view item : allowed) {
        // Items may be written with or without the dot: .pdf and pdf both match a.PDF.
        if (item.starts_with('.')) item.remove_prefix(1);
        if (platform::EqualsIgnoreCase(item, extension)) return true;
    }
    return false;
}
