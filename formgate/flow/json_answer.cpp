/*
 * Chooses between JSON and HTML by scoring an Accept header, and prints JSON answers to standard
 * output. AcceptPrefersJson scores both types through PreferenceFor, where MatchDegree picks the
 * media range that counts and QualityOf reads its q. On the writing side WriteJsonSuccess builds a
 * body and hands it to WriteJsonAnswer, which prints headers and body in one go. JsonString is for
 * callers that put text into a body, since WriteJsonAnswer prints the body as it gets it.
 */
#include "formgate/flow/json_answer.h"

#include <cstdio>

#include "formgate/base/text.h"
#include "formgate/request/cgi_request.h"
#include "platform/ascii.h"
#include "platform/utf8_sequence.h"

namespace {

// How well a media range matches a type: 3 exact, 2 "type/*", 1 "*/*", 0 not at all.
int MatchDegree(std::string_view range, std::string_view type) {
    if (platform::EqualsIgnoreCase(range, type)) return 3;
    if (range == "*/*") return 1;
    const std::size_t slash = type.find('/');
    if (range.size() == slash + 2 && range.substr(slash) == "/*" &&
        platform::EqualsIgnoreCase(range.substr(0, slash), type.substr(0, slash))) {
        return 2;
    }
    return 0;
}

// The q of a range's parameters in thousandths; a malformed q counts as 0.
int QualityOf(std::string_view parameters) {
    for (std::string_view parameter : SplitItems(parameters, ";")) {
        parameter = Trim(parameter, " \t");
        if (parameter.size() < 2 || (parameter[0] != 'q' && parameter[0] != 'Q') || parameter[1] != '=') continue;
        const std::string_view value = Trim(parameter.substr(2), " \t");
        if (value.empty() || (value[0] != '0' && value[0] != '1')) return 0;
        // Integer thousandths avoid floating point: "0.85" gives 0 + 8 * 100 + 5 * 10 = 850. More
        // than three decimals make the value longer than 5 characters and count as malformed.
        int thousandths = (value[0] - '0') * 1000;
        if (value.size() > 1) {
            if (value[1] != '.' || value.size() > 5) return 0;
            int scale = 100;
            for (char c : value.substr(2)) {
                if (c < '0' || c > '9') return 0;
                thousandths += (c - '0') * scale;
                scale /= 10;
            }
        }
        // "1.5" passes the digit checks but adds up to 1500, so it counts as malformed too.
        return thousandths > 1000 ? 0 : thousandths;
    }
    return 1000;
}

// The q that the header gives the type through its most specific matching range (0 if none).
int PreferenceFor(std::string_view accept, std::string_view type) {
    int bestDegree = 0;
    int quality = 0;
    for (std::string_view element : SplitItems(accept, ",")) {
        const std::size_t semicolon = element.find(';');
        const std::string_view range = Trim(element.substr(0, semicolon), " \t");
        const int degree = MatchDegree(range, type);
        if (degree > bestDegree) {
            bestDegree = degree;
            quality = semicolon == std::string_view::npos ? 1000 : QualityOf(element.substr(semicolon + 1));
        }
    }
    return quality;
}

}  // namespace

bool AcceptPrefersJson(std::string_view accept) {
    return PreferenceFor(accept, "application/json") > PreferenceFor(accept, "text/html");
}

bool WantsJson(const CgiRequest& request) { return AcceptPrefersJson(request.GetEnvValue("HTTP_ACCEPT")); }

std::string JsonString(std::string_view text) {
    std::string json = "\"";
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            const std::size_t length = platform::Utf8SequenceLength(text.substr(i));
            if (length != 0) {
                json.append(text.substr(i, length));
                i += length;
                continue;
            }
        }
        char escaped[8];
        if (c == '"' || c == '\\') {
            json += '\\';
            json += static_cast<char>(c);
        } else if (c == '\n') {
            json += "\\n";
        } else if (c < 0x20 || c >= 0x7F) {
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            json += escaped;
        } else {
            json += static_cast<char>(c);
        }
        ++i;
    }
    return json + "\"";
}

void WriteJsonAnswer(const AnswerStatus& status, std::string_view body) {
    std::printf("Status: %s\n", StatusText(status.status).c_str());
    // The view need not end in a null byte, so it is written by length. Its lines must bring their
    // own line ends, or Content-Type would run into them.
    std::fwrite(status.extraHeaders.data(), 1, status.extraHeaders.size(), stdout);
    std::fputs("Content-Type: application/json\n\n", stdout);
    std::fwrite(body.data(), 1, body.size(), stdout);
}

void WriteJsonSuccess(const CgiRequest& request) {
    std::string body = "{\"ok\":true";
    if (request.HasFormValue("RECEIPT_NUMBER")) {
        // The form's text is turned into a number first, so it can stand in the JSON without
        // quotes or escaping.
        body += ",\"receipt\":" + std::to_string(platform::LeadingInt(request.GetFormValue("RECEIPT_NUMBER")));
    }
    WriteJsonAnswer({kStatusOk, {}}, body + "}");
}
