#include "formgate/request/cgi_request.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>

#include "formgate/base/html_escape.h"
#include "formgate/base/request_end.h"
#include "formgate/request/multipart_parser.h"
#include "platform/ascii.h"

// A null-terminated array of "NAME=value" strings; POSIX leaves its declaration to the program.
extern char** environ;

namespace {

// Bytes asked of the input per read; the body buffer grows only as bytes arrive, so a huge
// announced length costs nothing until the bytes are really there.
constexpr std::size_t kReadChunk = 64 * 1024;

constexpr std::string_view kValueStop = "`";

// The value of a name in any letter case; most names are upper case already and need no copy.
const std::string* FindByName(const VariableMap& map, std::string_view name) {
    const bool upper = std::none_of(name.begin(), name.end(), [](char c) { return c >= 'a' && c <= 'z'; });
    return upper ? map.Find(name) : map.Find(platform::AsciiUpper(name));
}

// The reason goes to stderr alone, while the visitor gets a general page. EndRequest must not
// return, as callers rely on nothing running after this.
[[noreturn]] void FailInitialization(CgiRequest& request, const char* reason) {
    std::fprintf(stderr, "formgate: could not read the request: %s\n", reason);
    request.PrintContentType("text/html");
    std::fputs("<HTML>\n<H1>CGI Initialization Error</H1>\n</HTML>", stdout);
    EndRequest();
}

}  // namespace

int CgiRequest::Initialize(std::FILE* input, std::string_view valueSeparator) {
    return InitializeFrom(environ, input, valueSeparator);
}

int CgiRequest::InitializeFrom(const char* const* environment, std::FILE* input, std::string_view valueSeparator) {
    LoadEnvironment(environment);
    return ReadFormData(input, valueSeparator);
}

// The form fields stay empty until ReadFormData runs.
int CgiRequest::InitializeEnvironment() {
    LoadEnvironment(environ);
    return 1;
}

int CgiRequest::ReadFormData(std::FILE* input, std::string_view valueSeparator) {
    try {
        valueSeparator_ = valueSeparator;
        contentLength_ = std::max(0, platform::LeadingInt(EnvValueView("CONTENT_LENGTH")));
        if (contentLength_ != 0 && HasMultipartBody()) return 1;
        if (contentLength_ != 0) {
            ReadBody(input);
        } else {
            contentLength_ = static_cast<int32_t>(EnvValueView("QUERY_STRING").size());
            environment_.Set("CONTENT_LENGTH", std::to_string(contentLength_));
        }
        std::string unescaped = UrlDecode(EnvValueView("QUERY_STRING"));
        if (!unescaped.empty()) environment_.Set("QUERY_STRING_UNESCAPED", unescaped);
        ParseFormData();
    } catch (const std::bad_alloc&) {
        FailInitialization(*this, "out of memory");
    }
    return 1;
}

void CgiRequest::LoadEnvironment(const char* const* environment) {
    try {
        LoadEntries(environment);
    } catch (const std::bad_alloc&) {
        FailInitialization(*this, "out of memory");
    }
}

void CgiRequest::LoadEntries(const char* const* environment) {
    for (const char* const* entry = environment; entry != nullptr && *entry != nullptr; ++entry) {
        // An entry longer than kMaxEnvironmentEntry is cut there. One without '=' becomes a name
        // with an empty value.
        std::string_view text(*entry, strnlen(*entry, kMaxEnvironmentEntry));
        std::size_t equals = text.find('=');
        std::string name = platform::AsciiUpper(text.substr(0, equals));
        std::string_view value;
        if (equals != std::string_view::npos) {
            value = text.substr(equals + 1);
            // Leading backquotes are dropped and the value ends at the next one: "`ab`cd" gives
            // "ab". For a value of backquotes alone find_first_not_of returns npos, which min
            // turns into the full length.
            value.remove_prefix(std::min(value.find_first_not_of(kValueStop), value.size()));
            value = value.substr(0, value.find(kValueStop));
        }
        environment_.Set(name, value);
    }
}

void CgiRequest::ReadBody(std::FILE* input) {
    const auto wanted = static_cast<std::size_t>(contentLength_);
    std::string body;
    while (body.size() < wanted) {
        std::size_t chunk = std::min(kReadChunk, wanted - body.size());
        std::size_t start = body.size();
        // Grown for the read, then cut back to what arrived: 150000 announced bytes are asked for
        // as 65536, 65536 and 18928.
        body.resize(start + chunk);
        std::size_t got = input != nullptr ? std::fread(body.data() + start, 1, chunk, input) : 0;
        body.resize(start + got);
        if (got == 0) break;  // end of input: the bytes that arrived are the form data
    }
    // Replaces any query string from the URL. Going through c_str ends the form data at its first
    // zero byte.
    environment_.Set("QUERY_STRING", std::string_view(body.c_str()));
}

void CgiRequest::ParseFormData() {
    // A copy, because the loop below changes characters in it. The tokens are views into it, so it
    // must not be resized while they are in use.
    std::string text = GetEnvValue("QUERY_STRING");
    std::size_t pos = 0;
    // A token in the manner of the C library's tokenizer: leading delimiters skipped, the token
    // ended by the next delimiter, which is consumed.
    auto nextToken = [&](char delimiter, std::string_view& token) {
        while (pos < text.size() && text[pos] == delimiter) ++pos;
        // Only delimiters were left, so there is no further token.
        if (pos >= text.size()) return false;
        std::size_t start = pos;
        while (pos < text.size() && text[pos] != delimiter) ++pos;
        token = std::string_view(text).substr(start, pos - start);
        if (pos < text.size()) ++pos;
        return true;
    };

    std::string_view name;
    bool haveName = nextToken('=', name);
    while (haveName) {
        std::string_view rawValue;
        // pos stands right after the '=' that ended the name, or at the end of the text.
        if (pos < text.size() && text[pos] == '&') {
            // In "a=&b=2" pos stands on the '&' after "a=". Turned into '=', it is skipped as a
            // leading delimiter and the next name is b. Calling nextToken('&') here would skip it
            // too, but then take "b=2" as the value of a.
            text[pos] = '=';  // the next name then starts after it
        } else if (!nextToken('&', rawValue)) {
            rawValue = {};
        }
        AddFormValue(name, UrlDecode(rawValue));
        haveName = nextToken('=', name);
    }
}

int CgiRequest::PrintLocation(std::string_view url) {
    std::string oneLine;
    // A line break inside the URL would end the header line early.
    std::remove_copy_if(url.begin(), url.end(), std::back_inserter(oneLine),
                        [](char c) { return c == '\r' || c == '\n'; });
    std::fputs("Location: ", stdout);
    std::fwrite(oneLine.data(), 1, oneLine.size(), stdout);
    // The empty line closes the header block, so any other header has to be printed before this
    // one.
    std::fputs("\n\n", stdout);
    return 1;
}

int CgiRequest::PrintContentType(std::string_view contentType) {
    std::fputs("Content-type: ", stdout);
    std::fwrite(contentType.data(), 1, contentType.size(), stdout);
    std::fputs("\n\n", stdout);
    return 1;
}

std::string CgiRequest::GetEnvValue(std::string_view name) const { return std::string(EnvValueView(name)); }

std::string CgiRequest::GetFormValue(std::string_view name) const { return std::string(FormValueView(name)); }

std::string_view CgiRequest::EnvValueView(std::string_view name) const {
    const std::string* value = FindByName(environment_, name);
    return value != nullptr ? std::string_view(*value) : std::string_view();
}

std::string_view CgiRequest::FormValueView(std::string_view name) const {
    const std::string* value = FindByName(formVariables_, name);
    return value != nullptr ? std::string_view(*value) : std::string_view();
}

int CgiRequest::IsFormValueEmpty(std::string_view name) const {
    const std::string* value = FindByName(formVariables_, name);
    return value == nullptr || value->empty() ? 1 : 0;
}

int CgiRequest::HasFormValue(std::string_view name) const { return IsFormValueEmpty(name) ? 0 : 1; }

void CgiRequest::SetFormValue(std::string_view name, std::string_view value) {
    formVariables_.Set(name, value);
    std::erase(defaulted_, name);
}

void CgiRequest::SetDefaultValue(std::string_view name, std::string_view value) {
    SetFormValue(name, value);
    defaulted_.emplace_back(name);
}

bool CgiRequest::HasVisitorValue(std::string_view name) const {
    return HasFormValue(name) != 0 && std::find(defaulted_.begin(), defaulted_.end(), platform::AsciiUpper(name)) ==
                                          defaulted_.end();
}

void CgiRequest::AddFormValue(std::string_view name, std::string_view value) {
    std::string key = platform::AsciiUpper(name);
    std::string* old = formVariables_.Find(key);
    // Repeated fields are joined: with the separator ", " the text "x=1&x=2" gives "1, 2". An
    // empty earlier value is replaced, so "x=&x=2" gives "2", while "x=1&x=" gives "1, ".
    if (old != nullptr && !old->empty()) {
        old->append(valueSeparator_).append(value);
    } else {
        formVariables_.Set(key, value);
    }
}

bool CgiRequest::HasMultipartBody() const { return IsFormDataType(EnvValueView("CONTENT_TYPE")); }

void CgiRequest::SetOwnerFormValue(std::string_view name, std::string_view value) {
    std::string key = platform::AsciiUpper(name);
    formVariables_.Set(key, value);
    if (!IsOwnerFormValue(key)) ownerValueNames_.push_back(std::move(key));
}

bool CgiRequest::IsOwnerFormValue(std::string_view name) const {
    const std::string key = platform::AsciiUpper(name);
    return std::find(ownerValueNames_.begin(), ownerValueNames_.end(), key) != ownerValueNames_.end();
}

namespace {

// The dumps end up in an HTML page, so names and values are escaped. `shown` gives the text a
// value is shown as.
template <typename Shown>
void DumpMap(std::FILE* output, const char* heading, const VariableMap& map, Shown&& shown) {
    std::string dump = heading;
    dump += "---------------------\n";
    map.ForEach([&](std::string_view name, std::string_view value) {
        dump += "\t[";
        AppendEscapedHtml(dump, name);
        dump += "] = ";
        AppendEscapedHtml(dump, shown(name, value));
        dump += '\n';
    });
    std::fwrite(dump.data(), 1, dump.size(), output);
}

}  // namespace

int CgiRequest::DumpFormData(std::FILE* output) const {
    // The dump answers the visitor; what the owner set (an address, say) stays on the server.
    const std::string owners = "(set by [Form " + formName_ + "])";
    DumpMap(output, "Form Data\n", formVariables_, [&](std::string_view name, std::string_view value) {
        return IsOwnerFormValue(name) ? std::string_view(owners) : value;
    });
    return 1;
}

int CgiRequest::DumpEnvironment(std::FILE* output) const {
    DumpMap(output, "Environment Variables\n", environment_, [](std::string_view, std::string_view value) { return value; });
    return 1;
}
