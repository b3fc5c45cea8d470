// The Content-Type and Content-Disposition lines of an attachment part, which carry its name.
// A name of printable ASCII without quote or backslash goes out in the plain quoted form
// (name="x.pdf", filename="x.pdf"); any other name in the RFC 2231 form name*=utf-8''... (or
// iso-8859-1 when its bytes are not UTF-8), so no byte of a visitor's file name can end the
// quoted text or the header line.
#pragma once

#include <string>
#include <string_view>

// Both lines, each ending in CR LF; the Content-Type line names `mediaType` (a lower-case
// type/subtype, AttachmentMediaType).
std::string AttachmentNameHeaders(std::string_view name, std::string_view mediaType);
