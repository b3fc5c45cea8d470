// A fresh request for template tests, built from a query string and environment entries, and
// a way to capture what an operation writes to a stream.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CgiRequest;

namespace fgtest {

// A request initialised from `query` (as QUERY_STRING) and the "NAME=value" entries.
std::unique_ptr<CgiRequest> MakeRequest(const std::string& query, std::vector<std::string> environment = {});

// Everything `write` puts on the stream it is given.
std::string Capture(const std::function<void(std::FILE*)>& write);

// The output of ProcessTemplate for the template text.
std::string Expand(CgiRequest& request, const std::string& templateText);

}  // namespace fgtest
