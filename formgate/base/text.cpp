/*
 * Cuts text at sets of delimiter characters without copying it, and reads lines in bounded pieces.
 * SplitItems drives a Tokenizer until Next returns false, and Trim builds on TrimStart.
 */
#include "formgate/base/text.h"

#include <algorithm>

namespace {

// A linear look through the few characters of a set, which costs less than a library search
// for each character examined.
bool IsOneOf(char c, std::string_view characters) {
    return std::find(characters.begin(), characters.end(), c) != characters.end();
}

}  // namespace

bool ReadLinePiece(std::FILE* file, std::size_t limit, std::string& piece) {
    piece.clear();
    int c = 0;
    // The size is tested before getc, so no character is taken from the stream and lost at the
    // limit.
    while (piece.size() < limit && (c = std::getc(file)) != EOF) {
        piece.push_back(static_cast<char>(c));
        if (c == '\n') break;
    }
    return !piece.empty();
}

bool Tokenizer::Next(std::string_view& token) {
    const auto isDelimiter = [this](char c) { return IsOneOf(c, delimiters_); };
    const auto start = std::find_if_not(text_.begin() + static_cast<std::ptrdiff_t>(position_), text_.end(), isDelimiter);
    if (start == text_.end()) {
        // Leaves Rest() empty and makes a further call return false again.
        position_ = text_.size();
        return false;
    }
    const auto end = std::find_if(start, text_.end(), isDelimiter);
    token = std::string_view(start, end);
    // Steps over one delimiter only, so Rest() keeps the others: "a, b" split at ", " gives the
    // token "a" with position 2, and Rest() is " b".
    position_ = static_cast<std::size_t>(end - text_.begin()) + (end != text_.end() ? 1 : 0);
    return true;
}

std::vector<std::string_view> SplitItems(std::string_view text, std::string_view separators) {
    std::vector<std::string_view> items;
    Tokenizer tokens(text, separators);
    std::string_view item;
    while (tokens.Next(item)) items.push_back(item);
    return items;
}

std::string_view TrimStart(std::string_view text, std::string_view characters) {
    return std::string_view(
        std::find_if_not(text.begin(), text.end(), [characters](char c) { return IsOneOf(c, characters); }), text.end());
}

std::string_view Trim(std::string_view text, std::string_view characters) {
    text = TrimStart(text, characters);
    while (!text.empty() && IsOneOf(text.back(), characters)) text.remove_suffix(1);
    return text;
}
