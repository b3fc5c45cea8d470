// The media type an attachment goes out with: the type its part declared when that is a
// well-formed, specific type/subtype (application/octet-stream says nothing, and a multipart or
// message type would make the readers parse the visitor's bytes as MIME structure), else the type
// of its name's extension in the system's /etc/mime.types (Debian's media-types), else
// application/octet-stream. Parameters of the declared type are dropped.
#pragma once

#include <string>
#include <string_view>

inline constexpr const char* kSystemMimeTypes = "/etc/mime.types";
inline constexpr const char* kUnknownMediaType = "application/octet-stream";

// Lower case, e.g. "application/pdf".
std::string AttachmentMediaType(std::string_view declared, std::string_view name,
                                const char* mimeTypesPath = kSystemMimeTypes);

// The type that a mime.types file (lines "type/subtype ext ext ...", # comments) gives the
// extension (without its dot, any letter case); empty when it names none or cannot be read.
std::string MediaTypeOfExtension(std::string_view extension, const char* mimeTypesPath);
