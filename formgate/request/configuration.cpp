#include "formgate/request/configuration.h"

#include "formgate/base/mail_job.h"
#include "formgate/request/receipt_counter.h"
#include "formgate/request/settings_reader.h"
#include "platform/directories.h"
#include "platform/init_file_search.h"

int ReadConfiguration(MailJob& job, CgiRequest& request, Settings& settings) {
    ApplyConfiguration(platform::SearchInitFile("QUILPT", ".ini"), platform::CurrentDirectory(), job, request,
                       settings);
    return 1;
}

void ApplyConfiguration(const std::string& iniPath, const std::string& currentDirectory, MailJob& job,
                        CgiRequest& request, Settings& settings) {
    settings = ReadSettings(iniPath, currentDirectory);
    job.tempDirectory = settings.tempDirectory;
    job.logFile = settings.logFile;
    job.sender = settings.sender;
    job.logLevel = settings.logLevel;
    job.smtpHost = settings.smtpHost;

    if (request.HasFormValue("RECEIPT_NUMBER")) AdvanceReceiptCounter(iniPath, job, request);

    if (!request.HasFormValue("EMAIL") && request.HasFormValue("DEFAULTEMAIL")) {
        request.SetFormValue("EMAIL", request.GetFormValue("DEFAULTEMAIL"));
    }
    if (!request.HasFormValue("RECIPIENT")) {
        request.SetFormValue("RECIPIENT",
                             settings.defaultRecipient.empty() ? "webmaster" : settings.defaultRecipient);
    }
}
