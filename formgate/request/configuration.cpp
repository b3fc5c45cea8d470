/*
 * Fills the settings record and copies its log, sender and SMTP values into the mail job, then
 * completes form values from the same settings. The settings half must run before
 * CompleteFormValues, which reads the settings and passes the job on to the receipt counter for
 * its log lines. The path of the INI file is handed along as well, because the receipt number may
 * be kept in that file.
 */
#include "formgate/request/configuration.h"

#include "formgate/base/mail_job.h"
#include "formgate/request/receipt_counter.h"
#include "formgate/request/settings_reader.h"
#include "platform/directories.h"
#include "platform/init_file_search.h"

std::string ReadConfiguration(MailJob& job, Settings& settings) {
    std::string iniPath = platform::SearchInitFile("QUILPT", ".ini");
    ApplySettings(iniPath, platform::CurrentDirectory(), job, settings);
    return iniPath;
}

void ApplySettings(const std::string& iniPath, const std::string& currentDirectory, MailJob& job, Settings& settings) {
    // The whole record is replaced, so nothing set in it before this call survives.
    settings = ReadSettings(iniPath, currentDirectory);
    job.tempDirectory = settings.tempDirectory;
    job.logFile = settings.logFile;
    job.sender = settings.sender;
    job.logLevel = settings.logLevel;
    job.smtpHost = settings.smtpHost;
    job.securitySetting = settings.smtpSecurity;
    // The text and its parsed form are both kept in the job; change them together.
    job.security = ParseSmtpSecurity(settings.smtpSecurity);
    job.smtpUser = settings.smtpUser;
    job.smtpPasswordFile = settings.smtpPasswordFile;
    job.caFile = settings.caFile;
    job.heloName = settings.heloName;
    job.mailFrom = settings.mailFrom;
}

void CompleteFormValues(const std::string& iniPath, const MailJob& job, CgiRequest& request, const Settings& settings,
                        ReceiptUse receiptUse) {
    // A form that does not carry RECEIPT_NUMBER never touches the counter, so no number is used up
    // for it.
    if (request.HasFormValue("RECEIPT_NUMBER") && !ReceiptsFromStore(settings)) {
        if (receiptUse == ReceiptUse::kAdvance) {
            AdvanceReceiptCounter(iniPath, settings.receiptCounterFile, job, request);
        } else {
            ShowReceiptCounter(iniPath, settings.receiptCounterFile, job, request);
        }
    }

    if (!request.HasFormValue("EMAIL") && request.HasFormValue("DEFAULTEMAIL")) {
        request.SetDefaultValue("EMAIL", request.GetFormValue("DEFAULTEMAIL"));
    }
    // A recipient is filled in only where the form names none: DefaultRecipient's value if there
    // is one, else the bare local name webmaster.
    if (!request.HasFormValue("RECIPIENT")) {
        request.SetFormValue("RECIPIENT",
                             settings.defaultRecipient.empty() ? "webmaster" : settings.defaultRecipient);
    }
}

void ApplyConfiguration(const std::string& iniPath, const std::string& currentDirectory, MailJob& job,
                        CgiRequest& request, Settings& settings) {
    ApplySettings(iniPath, currentDirectory, job, settings);
    CompleteFormValues(iniPath, job, request, settings, ReceiptUse::kAdvance);
}
