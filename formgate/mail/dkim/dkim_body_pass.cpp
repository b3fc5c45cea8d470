/*
 * Removes the dot-stuffing from an outgoing body and hashes the rest, with atLineStart_ carrying
 * the line state over from one Send to the next.
 */
#include "formgate/mail/dkim/dkim_body_pass.h"

void DkimBodyPass::Send(std::string_view bytes) {
    while (!bytes.empty()) {
        if (atLineStart_ && bytes.front() == '.') bytes.remove_prefix(1);  // the stuffed dot
        atLineStart_ = false;
        if (bytes.empty()) break;
        std::size_t end = bytes.find('\n');
        std::size_t take = end == std::string_view::npos ? bytes.size() : end + 1;
        hash_.Add(bytes.substr(0, take));
        atLineStart_ = end != std::string_view::npos;
        bytes.remove_prefix(take);
    }
}
