/*
 * Cuts a text by alternating two searches, for an item's first character and for the separator
 * after it, so no two separators enclose an empty item.
 */
#include "formgate/template/text_items.h"

std::vector<std::string_view> SplitItems(std::string_view text, std::string_view separators) {
    std::vector<std::string_view> items;
    std::size_t start = text.find_first_not_of(separators);
    while (start != std::string_view::npos) {
        std::size_t end = text.find_first_of(separators, start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        items.push_back(text.substr(start, end - start));
        start = text.find_first_not_of(separators, end);
    }
    return items;
}
