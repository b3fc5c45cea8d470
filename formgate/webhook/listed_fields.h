// INTERIM until the mail's listing offers a visitor: the fields ListFormFields lists, in its order.
#pragma once

#include <functional>
#include <string_view>

class CgiRequest;

void ForEachListedField(const CgiRequest& request, const std::function<void(std::string_view, std::string_view)>& visit);
