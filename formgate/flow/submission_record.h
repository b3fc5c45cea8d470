// The record the store keeps of a submission, taken from the request as the checks left it: the
// data fields in the order of the mail's listing, then every other value of the form (the
// directives marked as such), the uploads with their types, the visitor's address and page.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "formgate/store/submission.h"

class CgiRequest;

Submission SubmissionOf(const CgiRequest& request, const std::string& messageId, DeliveryState state,
                        std::int64_t now);

// The form's name: the [Form NAME] section its FORM chose, else the path of the referring page
// (without its query).
std::string FormNameOf(std::string_view formSection, std::string_view referrer);
