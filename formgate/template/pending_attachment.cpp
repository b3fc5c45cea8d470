/*
 * Holds a single path for the process: setting replaces the previous one, taking leaves it empty.
 */
#include "formgate/template/pending_attachment.h"

#include <utility>

namespace {
std::string pendingAttachmentPath;
}

void SetPendingAttachmentPath(std::string_view path) { pendingAttachmentPath = path; }

std::string TakePendingAttachmentPath() { return std::exchange(pendingAttachmentPath, std::string()); }
