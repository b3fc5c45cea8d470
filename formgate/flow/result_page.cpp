/*
 * Writes the visitor's answer to standard output once the driver's checks and send step are over.
 * WriteResultPage picks one of three answers from the form values: a template page, a redirection
 * or the built-in page. Nothing here can stop a mail any more, so a missing template changes only
 * the page shown.
 */
#include "formgate/flow/result_page.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>

#include "formgate/base/html_escape.h"
#include "formgate/flow/page_head.h"
#include "formgate/mail/message/form_fields.h"
#include "formgate/request/cgi_request.h"
#include "formgate/template/template_engine.h"
#include "formgate/template/template_file.h"
#include "platform/ascii.h"

namespace {

constexpr const char* kResultRowFormat = "<TR><TD VALIGN=TOP><B>%s</B></TD><TD>%s</TD></TR>\n";

// Schemes a LINKBACK may use; any other (javascript:, data:, ...) would run in the site's
// origin when the visitor follows the link, so such a link is left out.
constexpr std::array<std::string_view, 4> kLinkSchemes = {"http", "https", "mailto", "ftp"};

// Tells whether a LINKBACK may become a link, by looking at the text before its first colon. The
// scheme has to match a listed one whole, so "localhost:8080/x" is turned down with the scheme
// "localhost".
bool IsSafeLinkTarget(std::string_view url) {
    const std::size_t colon = url.find(':');
    // A colon after a slash, question mark or hash belongs to the path, query or fragment: in
    // "page?t=10:30" the question mark is at 4 and the colon at 9, so it is relative. When none of
    // the three occurs, npos is larger than any colon position and the scheme is checked.
    if (colon == std::string_view::npos || url.find_first_of("/?#") < colon) {
        return true;  // a relative reference has no scheme
    }
    const std::string_view scheme = url.substr(0, colon);
    return std::any_of(kLinkSchemes.begin(), kLinkSchemes.end(),
                       [scheme](std::string_view allowed) { return platform::EqualsIgnoreCase(scheme, allowed); });
}

void WriteTemplatePage(CgiRequest& request, std::string_view charset, const std::string& webTemplatePath) {
    // The content type is printed only once the template is open, because the other branch starts
    // a page of its own with WritePageHead.
    if (std::FILE* page = OpenTemplateFile(webTemplatePath)) {
        request.PrintContentType(HtmlContentType(charset));
        ProcessTemplate(request, page, stdout);
        std::fclose(page);
    } else {
        WritePageHead(request, charset, stdout);
        std::printf("<H1>Web Template File Not Found</H1><BR>%s\n", EscapeHtml(webTemplatePath).c_str());
        std::fputs("</BODY></HTML>\n", stdout);
    }
}

void WriteBuiltInPage(const CgiRequest& request, std::string_view charset) {
    WritePageHead(request, charset, stdout);
    std::fputs("<H1>Form Sent Successfully</H1>\n", stdout);
    std::fputs("<P>\n<H2>The Following Information Was Sent:</H2>\n", stdout);
    std::fputs("<HR>", stdout);
    // The percent sign is literal because fputs takes no format; with printf it would start a
    // conversion.
    std::fputs("<TABLE CELLSPACING=5 WIDTH=80%>", stdout);
    ListFormFields(request, stdout, kResultRowFormat, FieldEscaping::kHtml);
    std::fputs("</TABLE>", stdout);
    std::fputs("<HR>", stdout);
    if (request.HasFormValue("LINKBACK") && IsSafeLinkTarget(request.GetFormValue("LINKBACK"))) {
        std::printf("<A HREF=\"%s\">", EscapeHtml(request.GetFormValue("LINKBACK")).c_str());
        const bool ownText = request.HasFormValue("LINKBACKTEXT");
        // The escaped text is a temporary that lives to the end of this statement, so its c_str()
        // must not be kept in a variable for later use.
        std::fputs(ownText ? EscapeHtml(request.GetFormValue("LINKBACKTEXT")).c_str() : "Back To Site", stdout);
        std::fputs("</A>\n", stdout);
    }
    std::fputs("</BODY>\n</HTML>", stdout);
}

}  // namespace

int WriteResultPage(CgiRequest& request, std::string_view charset, const std::string& webTemplatePath) {
    // The form value decides, not the path: with TEMPLATE_WEB set, REDIRECT is ignored even if the
    // template cannot be opened.
    if (request.HasFormValue("TEMPLATE_WEB")) {
        WriteTemplatePage(request, charset, webTemplatePath);
        return 1;
    }
    if (request.HasFormValue("REDIRECT")) {
        request.PrintLocation(request.GetFormValue("REDIRECT"));
        return 1;
    }
    WriteBuiltInPage(request, charset);
    return 1;
}
