/*
 * Reads files in bounded pieces and cuts texts at sets of characters, handing back views instead
 * of copies. SplitItems runs a Tokenizer to its end, and Trim leaves the front to TrimStart.
 */
#include "formgate/base/text.h"

bool ReadLinePiece(std::FILE* file, std::size_t limit, std::string& piece) {
    piece.clear();
    int c = 0;
    // The limit is tested before a character is read, so none is taken and lost: with a limit of
    // 4, "abcdef\n" arrives as "abcd", then "ef\n".
    while (piece.size() < limit && (c = std::getc(file)) != EOF) {
        piece.push_back(static_cast<char>(c));
        if (c == '\n') break;
    }
    return !piece.empty();
}

bool Tokenizer::Next(std::string_view& token) {
    std::size_t start = text_.find_first_not_of(delimiters_, position_);
    if (start == std::string_view::npos) {
        position_ = text_.size();
        return false;
    }
    std::size_t end = text_.find_first_of(delimiters_, start);
    if (end == std::string_view::npos) end = text_.size();
    token = text_.substr(start, end - start);
    // Steps over one delimiter only: after "a" from "a,,b" split at ",", Rest() is ",b".
    position_ = end < text_.size() ? end + 1 : end;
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
    std::size_t start = text.find_first_not_of(characters);
    return start == std::string_view::npos ? std::string_view() : text.substr(start);
}

std::string_view Trim(std::string_view text, std::string_view characters) {
    text = TrimStart(text, characters);
    std::size_t end = text.find_last_not_of(characters);
    return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}
