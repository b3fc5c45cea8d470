#include "formgate/request/receipt_counter.h"

#include <cstdint>

#include "formgate/base/log_file.h"
#include "formgate/base/mail_job.h"
#include "formgate/request/cgi_request.h"
#include "formgate/request/configured_store.h"
#include "formgate/request/settings.h"
#include "platform/ascii.h"
#include "platform/file_lock.h"
#include "platform/profile.h"

void AdvanceReceiptCounter(const std::string& iniPath, const MailJob& job, CgiRequest& request) {
    if (iniPath.empty()) {
        request.SetFormValue("RECEIPT_NUMBER", "1");
        WriteLog(job, kLogFailure, "No initialisation file found: receipt number 1 is not counted.\n");
        return;
    }
    platform::FileLock lock(iniPath);
    int number = platform::ReadProfileInt(iniPath, kIniSection, "ReceiptNumber", 1);
    request.SetFormValue("RECEIPT_NUMBER", std::to_string(number));
    std::string error = lock.Error();
    if (lock.Held() && platform::WriteProfileString(iniPath, kIniSection, "ReceiptNumber",
                                                    std::to_string(int64_t{number} + 1), error)) {
        return;
    }
    WriteLog(job, kLogFailure, "Receipt number %d handed out, but the counter was not advanced: %s\n", number,
             error.c_str());
}

void ShowReceiptCounter(const std::string& iniPath, CgiRequest& request) {
    request.SetFormValue("RECEIPT_NUMBER", std::to_string(NextFileReceipt(iniPath)));
}

int NextFileReceipt(const std::string& iniPath) {
    return iniPath.empty() ? 1 : platform::ReadProfileInt(iniPath, kIniSection, "ReceiptNumber", 1);
}

bool ReceiptsFromStore(const Settings& settings) {
    return platform::EqualsIgnoreCase(settings.receiptCounter, "store") && StoreConfigured(settings);
}
