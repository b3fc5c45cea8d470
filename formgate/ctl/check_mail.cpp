/*
 * Makes up a submission in memory, writes a fixed text to a temporary file as the mail's body, and
 * passes both through the header composer and the sender. Trouble with the file is logged here,
 * while a RequestEnd thrown on the way is turned into a false result.
 */
#include "formgate/ctl/check_mail.h"

#include <ctime>
#include <fstream>

#include "formgate/base/log_file.h"
#include "formgate/base/mail_job.h"
#include "formgate/base/request_end.h"
#include "formgate/mail/delivery/send_form_mail.h"
#include "formgate/mail/message/mail_header.h"
#include "formgate/request/cgi_request.h"
#include "formgate/request/settings.h"
#include "platform/temp_file.h"

namespace {

constexpr const char* kSubject = "formgatectl check: a test mail";
constexpr const char* kBody =
    "This test mail comes from formgatectl check: it is composed and sent as every form's mail of this site.\n";

}  // namespace

bool SendCheckMail(MailJob& job, const Settings& settings, const std::string& recipient) {
    // The form a site owner would send: to the address, with the site's default sender as EMAIL.
    CgiRequest form;
    form.AddFormValue("RECIPIENT", recipient);
    form.AddFormValue("SUBJECT", kSubject);
    form.AddFormValue("EMAIL", settings.sender);
    // The changes go into a copy, so the caller's settings keep their spool and delivery mode.
    Settings direct = settings;
    direct.spoolDir.clear();
    direct.delivery.clear();  // the test mail is sent now, whatever the site's mail does

    std::string error;
    std::string body = platform::CreateTempFile(job.tempDirectory, "CHK", error);
    if (!body.empty()) {
        std::ofstream out(body, std::ios::binary);
        out << kBody;
        if (!out) error = "cannot write it";
    }
    // An empty path means that no file was made; a file that was made but not written is removed
    // before returning.
    if (body.empty() || !error.empty()) {
        if (!body.empty()) std::remove(body.c_str());
        WriteLog(job, kLogFailure, "The test mail cannot be written to %s: %s\n", job.tempDirectory.c_str(), error.c_str());
        return false;
    }
    try {
        const std::string header = ComposeMessageHeader(form, direct, std::time(nullptr), FormMessageId(direct));
        SendComposedMessage(job, direct, body, header, "", {});
    } catch (const RequestEnd&) {
        // The caller gets a plain false instead of an exception to handle.
        return false;
    }
    return true;
}
