// The one request of a formgate run: the environment map and the form variable map, filled by
// Initialize from the process environment and the body on standard input (or QUERY_STRING).
// Every key is upper case; an absent name reads as the empty text. The object owns all texts.
// The driver owns the one request of a run and hands it to the steps.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "formgate/request/uploaded_files.h"
#include "formgate/request/variable_map.h"
#include "platform/ascii.h"

// Environment entries longer than this are cut before they are split into name and value.
inline constexpr std::size_t kMaxEnvironmentEntry = 16383;

class CgiRequest {
public:
    CgiRequest() = default;
    CgiRequest(const CgiRequest&) = delete;
    CgiRequest& operator=(const CgiRequest&) = delete;

    // Reads the process environment and the form data. When memory runs out it writes the
    // "CGI Initialization Error" page and ends the request (RequestEnd). A multipart/form-data
    // body is left unread on the input, for ReadMultipartForm; the query string is then no form data.
    int Initialize(std::FILE* input, std::string_view valueSeparator);
    // The same from an explicit environment block (a null-terminated array of "NAME=value").
    int InitializeFrom(const char* const* environment, std::FILE* input, std::string_view valueSeparator);
    // Initialize in two halves, for a caller that judges the environment (CONTENT_LENGTH) before
    // any byte of the body is read: first the process environment, then the form data.
    int InitializeEnvironment();
    int ReadFormData(std::FILE* input, std::string_view valueSeparator);

    // Writes "Location: <url>\n\n" to standard output, with CR and LF left out of the URL.
    int PrintLocation(std::string_view url);
    // Writes "Content-type: <type>\n\n" to standard output.
    int PrintContentType(std::string_view contentType);

    std::string GetEnvValue(std::string_view name) const;
    std::string GetFormValue(std::string_view name) const;
    // The same without a copy: valid until the value or its map next changes.
    std::string_view EnvValueView(std::string_view name) const;
    std::string_view FormValueView(std::string_view name) const;
    int IsFormValueEmpty(std::string_view name) const;
    int HasFormValue(std::string_view name) const;
    // The name is stored as given; callers pass upper-case names.
    void SetFormValue(std::string_view name, std::string_view value);
    // A value the configuration gives where the visitor sent none (EMAIL from DEFAULTEMAIL, the
    // last sender default): stored like SetFormValue, but HasVisitorValue does not count it.
    void SetDefaultValue(std::string_view name, std::string_view value);
    // Whether the form value is non-empty and the visitor's own, not a default.
    bool HasVisitorValue(std::string_view name) const;
    // A field as the form sends it: the name upper-cased, the value joined to a non-empty earlier
    // value of that name with the value separator.
    void AddFormValue(std::string_view name, std::string_view value);
    // Whether CONTENT_TYPE announces a multipart/form-data body.
    bool HasMultipartBody() const;

    // A value the owner's form section sets, in place of any the page sent. It stays out of the
    // listings of the fields, and the dump shows only where it came from.
    void SetOwnerFormValue(std::string_view name, std::string_view value);
    bool IsOwnerFormValue(std::string_view name) const;
    // The form section the request was matched to ("" when none).
    void SetFormName(std::string_view name) { formName_ = name; }
    const std::string& FormName() const { return formName_; }

    // The files a multipart form uploaded; the request removes them when it ends.
    UploadedFiles& Uploads() { return uploads_; }
    const UploadedFiles& Uploads() const { return uploads_; }

    int DumpFormData(std::FILE* output) const;
    int DumpEnvironment(std::FILE* output) const;

    // Visit(name, value) for every entry, in map order.
    template <typename Visitor>
    void ForEachFormValue(Visitor&& visit) const { formVariables_.ForEach(visit); }
    template <typename Visitor>
    void ForEachEnvValue(Visitor&& visit) const { environment_.ForEach(visit); }

private:
    void LoadEnvironment(const char* const* environment);
    void LoadEntries(const char* const* environment);
    void ReadBody(std::FILE* input);
    void ParseFormData();

    VariableMap environment_;
    VariableMap formVariables_;
    UploadedFiles uploads_;
    std::vector<std::string> defaulted_;  // upper-case names whose value is a default
    std::vector<std::string> ownerValueNames_;  // upper case
    std::string formName_;
    int32_t contentLength_ = 0;
    std::string valueSeparator_;
};

// The decoded form of a URL-encoded text: '+' is a blank, '%' and two characters one byte.
std::string UrlDecode(std::string_view text);

// ASCII upper-casing, the letter-case conversion of every map key.
using platform::AsciiUpper;
