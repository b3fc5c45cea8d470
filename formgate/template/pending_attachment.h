// The pending attachment path: a process-wide text that a template's `*PATH*` sets, that every
// ProcessTemplate call clears on entry, and that the send step takes for its next message.
#pragma once

#include <string>
#include <string_view>

void SetPendingAttachmentPath(std::string_view path);

// The pending path (empty: none), which is emptied by taking it.
std::string TakePendingAttachmentPath();
