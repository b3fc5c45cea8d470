#include "formgate/base/html_escape.h"

namespace {

// The entity that stands for the character, or nothing when it stands for itself.
std::string_view EntityOf(char c) {
    switch (c) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '"': return "&quot;";
    case '\'': return "&#39;";
    default: return {};
    }
}

// Hands the escaped text to `take` in non-empty pieces: runs of unchanged bytes and entities.
template <typename Take>
void ForEachEscapedPiece(std::string_view text, Take take) {
    std::size_t runStart = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::string_view entity = EntityOf(text[i]);
        if (entity.empty()) continue;
        if (i > runStart) take(text.substr(runStart, i - runStart));
        take(entity);
        runStart = i + 1;
    }
    if (runStart < text.size()) take(text.substr(runStart));
}

}  // namespace

std::string EscapeHtml(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    AppendEscapedHtml(escaped, text);
    return escaped;
}

void AppendEscapedHtml(std::string& out, std::string_view text) {
    ForEachEscapedPiece(text, [&out](std::string_view piece) { out.append(piece); });
}

void WriteEscapedHtml(std::FILE* output, std::string_view text) {
    ForEachEscapedPiece(text, [output](std::string_view piece) { std::fwrite(piece.data(), 1, piece.size(), output); });
}
